#pragma once

#include "manuscript/FinishedSyllable.h"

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
class ImeCopyGuard : public QObject {
public:
    // The one guard, installed on the application on first use.
    static ImeCopyGuard &instance();

    // A syllable has landed in a text box; copies of it may follow.
    void landed(const QString &text) { m_finished.landed(text); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ImeCopyGuard();

    FinishedSyllable m_finished;
    QHash<QObject *, QString> m_shown; // the syllable each receiver shows as composing
};
