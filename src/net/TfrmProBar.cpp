#include "net/TfrmProBar.h"

#include "net/HttpTransfer.h"
#include "net/TransferInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace {
QPointer<TfrmProBar> g_current;
}

TfrmProBar::TfrmProBar(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("TfrmProBar"));
    // The window never takes the focus: keys and input-method text go on to where the user was
    // typing (held there until the transfer is over), never into this window. Escape still
    // cancels (TransferInput.cpp hands it here).
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setWindowTitle(QStringLiteral("통신중"));
    setFixedSize(288, 78);
    probar = new QProgressBar(this);
    probar->setObjectName(QStringLiteral("probar"));
    probar->setGeometry(4, 4, 273, 16);
    probar->setTextVisible(false);
    probar->setRange(0, 100);
    probar->setValue(0);
    lblState = new QLabel(this);
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setGeometry(4, 24, 280, 18);
    btnCancel = new QPushButton(QStringLiteral("취소"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(107, 46, 74, 26);
    btnCancel->setAutoDefault(false);
    btnCancel->setFocusPolicy(Qt::NoFocus);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmProBar::cancelRequested);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TfrmProBar::showCounting(const QString &state, qint64 total)
{
    if (total <= 0) {
        showBusy(state);
        return;
    }
    m_counting = true;
    m_state = state;
    m_scale = HttpTransfer::progressScale(total);
    probar->setRange(0, int(total / m_scale));
    probar->setValue(0);
    lblState->setText(state);
}

void TfrmProBar::showCount(qint64 count)
{
    if (m_counting) {
        probar->setValue(int(qMin<qint64>(count / m_scale, probar->maximum())));
        return;
    }
    // A size not known beforehand: what has come so far is told in words.
    if (count > 0)
        lblState->setText(QStringLiteral("%1 (%2KB)").arg(m_state).arg(QLocale(QLocale::Korean).toString((count + 1023) / 1024)));
}

void TfrmProBar::showBusy(const QString &state)
{
    m_counting = false;
    m_state = state;
    probar->setRange(0, 0);
    lblState->setText(state);
}

QVariant TfrmProBar::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The input method composes as it would where the user was typing.
    if (m_typingTo)
        return m_typingTo->inputMethodQuery(query);
    return QDialog::inputMethodQuery(query);
}

bool TfrmProBar::event(QEvent *event)
{
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (m_typingTo && (event->type() == QEvent::InputMethod || (key && static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape))) {
        TransferInput::hold(m_typingTo, *event);
        return true;
    }
    return QDialog::event(event);
}

void TfrmProBar::showEvent(QShowEvent *event)
{
    if (QApplication::activeWindow() != this)
        m_previous = QApplication::activeWindow();
    QDialog::showEvent(event);
}

void TfrmProBar::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Where the system made this window active after all, the window the user was in gets
    // the focus back.
    QWidget *active = QApplication::activeWindow();
    if ((!active || active == this) && m_previous && m_previous->isVisible())
        m_previous->activateWindow();
}

void TfrmProBar::reject()
{
    // The window goes with its transfer, not before it.
    emit cancelRequested();
}

TfrmProBar *TfrmProBar::current()
{
    return g_current;
}

bool TfrmProBar::anyVisible()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmProBar *>(w) && w->isVisible())
            return true;
    return false;
}

void AttachProgress(HttpTransfer *client, const QString &caption)
{
    // One window per transfer, released when the transfer's client goes.
    auto *window = new TfrmProBar();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    QObject::connect(client, &QObject::destroyed, window, &QObject::deleteLater);
    g_current = window;
    window->setWindowTitle(caption);
    window->showBusy(QStringLiteral("서버의 응답을 기다리고 있습니다."));

    // The transfer runs its own event loop, so the bar repaints without any help here. Letting
    // events through from inside the transfer's own progress signals stalls uploads, so the
    // handlers only set values. The window stays up until the transfer is over (the caller
    // hides it then): after a form has been sent, it waits for the reply with the rest.
    QObject::connect(client, &HttpTransfer::workBegin, window, [window, client](qint64 total) {
        window->showCounting(client->sending() ? QStringLiteral("보내는 중입니다.") : QStringLiteral("받는 중입니다."), total);
    });
    QObject::connect(client, &HttpTransfer::work, window, &TfrmProBar::showCount);
    QObject::connect(client, &HttpTransfer::waitingForReply, window,
                     [window] { window->showBusy(QStringLiteral("서버의 응답을 기다리고 있습니다.")); });
    QObject::connect(window, &TfrmProBar::cancelRequested, client, &HttpTransfer::cancel);
    client->setInputWindow(window);
    window->setTypingTarget(QApplication::focusWidget());
    // Shown once the transfer waits: a reply fetched ahead that has already come in whole
    // (the saved answer at start-up) puts no window on screen for no time at all.
    QObject::connect(client, &HttpTransfer::waitsForNetwork, window, &QWidget::show);
}
