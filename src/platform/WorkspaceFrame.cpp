#include "platform/WorkspaceFrame.h"

#include "platform/ClickableImage.h"

#include <QKeySequence>
#include <QLabel>
#include <QShortcut>

WorkspaceFrame::WorkspaceFrame(QWidget *parent)
    : QWidget(parent)
{
    struct Key {
        QKeySequence keys;
        QStringList buttons; // the first one shown and enabled is clicked
    };
    const Key keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_S), {QStringLiteral("임시저장")}},
        {QKeySequence(Qt::CTRL | Qt::Key_P), {QStringLiteral("첨삭출력"), QStringLiteral("출력")}},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), {QStringLiteral("답안출력")}},
    };
    for (const Key &k : keys) {
        auto *shortcut = new QShortcut(k.keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        const QStringList buttons = k.buttons;
        connect(shortcut, &QShortcut::activated, this, [this, buttons] {
            for (const QString &name : buttons) {
                if (ClickableImage *b = buttonNamed(name)) {
                    b->click();
                    return;
                }
            }
        });
    }
}

QString WorkspaceFrame::statusText(WorkStatus status, QTime at)
{
    const QString time = at.toString(QStringLiteral("HH:mm"));
    switch (status) {
    case WorkStatus::Saving:
        return QStringLiteral("저장 중…");
    case WorkStatus::Saved:
        return QStringLiteral("임시저장 %1").arg(time);
    case WorkStatus::DraftKept:
        return QStringLiteral("임시 보관 %1").arg(time);
    }
    return {};
}

void WorkspaceFrame::placeStatusLine(QWidget *panel, const QRect &geometry)
{
    if (!m_statusLine) {
        m_statusLine = new QLabel(panel);
        m_statusLine->setObjectName(QStringLiteral("lblStatus"));
        m_statusLine->setAccessibleName(QStringLiteral("상태"));
        QPalette pal = m_statusLine->palette();
        pal.setColor(QPalette::WindowText, QColor(0x55, 0x55, 0x55));
        m_statusLine->setPalette(pal);
    } else if (m_statusLine->parentWidget() != panel) {
        m_statusLine->setParent(panel);
        m_statusLine->show();
    }
    m_statusLine->setGeometry(geometry);
}

void WorkspaceFrame::showStatus(WorkStatus status)
{
    if (!m_statusLine)
        return;
    if (status == WorkStatus::Saving)
        m_beforeSaving = m_statusLine->text();
    m_statusLine->setText(statusText(status, QTime::currentTime()));
    // Seen at once, also while the save holds the window in its own loop.
    m_statusLine->repaint();
}

void WorkspaceFrame::saveEnded(bool accepted)
{
    if (!m_statusLine)
        return;
    if (accepted)
        showStatus(WorkStatus::Saved);
    else if (m_statusLine->text() == statusText(WorkStatus::Saving, {}))
        m_statusLine->setText(m_beforeSaving);
}

ClickableImage *WorkspaceFrame::buttonNamed(const QString &name) const
{
    for (ClickableImage *b : findChildren<ClickableImage *>())
        if (b->accessibleName() == name && b->isVisibleTo(this) && b->isEnabled())
            return b;
    return nullptr;
}
