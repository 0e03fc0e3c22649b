#include "manuscript/ImeCopyGuard.h"
#include "net/TfrmProBar.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>

ImeCopyGuard &ImeCopyGuard::instance()
{
    static ImeCopyGuard *guard = new ImeCopyGuard;
    return *guard;
}

bool InputMethodDebt::settled(qint64 now) const
{
    const bool answered = answeredAt >= keyPressedAt || now - keyPressedAt >= MostMs;
    const bool quiet = now - std::max(answeredAt, keyPressedAt) >= QuietMs;
    return answered && quiet;
}

void ImeCopyGuard::letInputMethodCatchUp()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return; // no input method there
    ImeCopyGuard &guard = instance();
    const qint64 start = guard.m_clock.elapsed();
    for (;;) {
        const qint64 now = guard.m_clock.elapsed();
        if (guard.m_debt.settled(now) || now - start >= InputMethodDebt::MostMs)
            return;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

bool ImeCopyGuard::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // Every X event starts with its kind; 2 is a key press (the top bit marks events sent by
    // another client).
    constexpr quint8 KeyPress = 2;
    if (eventType == "xcb_generic_event_t" && (*static_cast<const quint8 *>(message) & 0x7f) == KeyPress)
        m_debt.keyPressedAt = m_clock.elapsed();
    return false;
}

ImeCopyGuard::ImeCopyGuard()
    : QObject(QCoreApplication::instance())
{
    QCoreApplication::instance()->installEventFilter(this);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_clock.start();
}

bool ImeCopyGuard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::InputMethod)
        m_debt.answeredAt = m_clock.elapsed();
    if (type == QEvent::KeyPress) {
        // A key that reaches a widget is the pupil's or teacher's own input.
        if (!static_cast<QKeyEvent *>(event)->text().isEmpty())
            m_finished.forget();
        return false;
    }
    if (type != QEvent::InputMethod)
        return false;
    // A transfer's progress window passes typing on to where the user was typing, later: each
    // event is judged once, where it lands (seen here as well, a bare commit that ends a
    // syllable would look finished behind the input method's back, and the same commit passed
    // on would be dropped as its copy).
    if (auto *bar = qobject_cast<TfrmProBar *>(watched); bar && bar->passesTypingOn())
        return false;
    auto *ime = static_cast<QInputMethodEvent *>(event);
    const QString preedit = ime->preeditString();
    const QString commit = ime->commitString();
    if (m_finished.isCopy(preedit, commit))
        return true;
    // The shown syllable committed with nothing left composing: finished by someone other
    // than the input method, which will hand it over again.
    const QString shown = m_shown.value(watched);
    if (!shown.isEmpty() && preedit.isEmpty() && commit == shown)
        m_finished.landed(commit);
    if (preedit.isEmpty())
        m_shown.remove(watched);
    else
        m_shown.insert(watched, preedit);
    return false;
}
