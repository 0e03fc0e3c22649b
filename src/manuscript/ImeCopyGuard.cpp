#include "manuscript/ImeCopyGuard.h"
#include "net/TfrmProBar.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

ImeCopyGuard &ImeCopyGuard::instance()
{
    static ImeCopyGuard *guard = new ImeCopyGuard;
    return *guard;
}

ImeCopyGuard::ImeCopyGuard()
    : QObject(QCoreApplication::instance())
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool ImeCopyGuard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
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
