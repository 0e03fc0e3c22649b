#include "platform/WorkspaceFrame.h"

#include "platform/ClickableImage.h"

#include <QKeySequence>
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

ClickableImage *WorkspaceFrame::buttonNamed(const QString &name) const
{
    for (ClickableImage *b : findChildren<ClickableImage *>())
        if (b->accessibleName() == name && b->isVisibleTo(this) && b->isEnabled())
            return b;
    return nullptr;
}
