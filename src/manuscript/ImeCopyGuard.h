#pragma once

#include "manuscript/FinishedSyllable.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>

// The text boxes' side of FinishedSyllable. A syllable that was finished while the input
// method still held it (Qt commits the shown syllable when the focus moves; a text box commits
// it itself before a button acts) is handed over again by the input method, to whatever
// widget has the focus then. This filter, on the whole application, sees every input-method
// event: it takes note of such a finish and drops the copies that follow, until the next real
// input, whichever control they reach: a text box, the title box or the grid's cell editor.
// (The cell editor keeps an account of the syllables it finishes itself as well.)
class ImeCopyGuard : public QObject, public QAbstractNativeEventFilter {
public:
    // The one guard, installed on the application on first use.
    static ImeCopyGuard &instance();

    // Before a text box finishes the syllable it shows itself (a click on a button or a cell
    // came while composing), the input method may still be working on keys pressed before the
    // click: on X they go to it before the program sees them, and its answers come back later.
    // This lets those answers land first (input from the user waits), so that the syllable
    // finished is the one the keys made. Returns at once when the input method has answered
    // the last key and been quiet since; waits half a second at most.
    static void letInputMethodCatchUp();

    // A syllable has landed in a text box; copies of it may follow.
    void landed(const QString &text) { m_finished.landed(text); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    ImeCopyGuard();

    FinishedSyllable m_finished;
    QHash<QObject *, QString> m_shown; // the syllable each receiver shows as composing
    // When a key was last pressed on the X server, and when the input method (or a key it
    // passed on) last reached a widget: milliseconds on m_clock.
    QElapsedTimer m_clock;
    qint64 m_keyPressedAt = -1;
    qint64 m_answeredAt = -1;
};
