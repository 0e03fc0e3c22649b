#pragma once

#include "manuscript/FinishedSyllable.h"

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>

// What the input method may still owe the program: when a key was last pressed on the X
// server and when the input method (or a key it passed on) last reached a widget, in
// milliseconds on one clock. ibus and fcitx5 answer a key within milliseconds, a loaded school
// PC within some tens; one key's answer may come as up to three events.
struct InputMethodDebt {
    static constexpr qint64 QuietMs = 50, MostMs = 500;
    // Long before any clock reading: nothing seen yet.
    static constexpr qint64 Never = -(QuietMs + MostMs);
    qint64 keyPressedAt = Never;
    qint64 answeredAt = Never;

    // True when the last key has been answered (or was pressed half a second ago: a key the
    // input method takes without a word, the Hangul/English key, is never answered) and the
    // input method has been quiet since.
    bool settled(qint64 now) const;
};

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
    QElapsedTimer m_clock;
    InputMethodDebt m_debt; // on m_clock
};
