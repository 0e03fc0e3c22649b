#pragma once

#include <QString>

// The syllable that was finished while the input method still held it: by Qt's own commit
// when the focus moves, or by the cell editor (a click on a cell, a button, the loss of focus,
// a save). It has landed in its cell; the input method does not know that and hands it over
// again on its own. Seen under X: ibus sends it a few milliseconds later after an empty
// preedit, fcitx5 at once when reset; each goes to whatever widget has the focus by then, and
// more than one copy can come. Every copy is dropped, until the pupil's next input shows that
// the input method has moved on.
class FinishedSyllable {
public:
    // The syllable has landed; copies of it may follow.
    void landed(const QString &text) { m_text = text; }
    // Input of the pupil's own (a key that reached the box): no copy can follow any more.
    void forget() { m_text.clear(); }
    bool expected() const { return !m_text.isEmpty(); }

    // Whether an input-method event is a copy to drop: the same text as a bare commit. An
    // event without text changes nothing (an empty preedit comes before a copy); a new preedit
    // or another commit is the pupil's next input and ends the expectation.
    bool isCopy(const QString &preedit, const QString &commit)
    {
        if (m_text.isEmpty() || (preedit.isEmpty() && commit.isEmpty()))
            return false;
        if (preedit.isEmpty() && commit == m_text)
            return true;
        m_text.clear();
        return false;
    }

private:
    QString m_text;
};
