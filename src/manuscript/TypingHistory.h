#pragma once

#include "manuscript/ManuscriptGrid.h"

#include <QPoint>

#include <deque>

// Undo and redo of the pupil's typing in the grid. Each step is a syllable, a typed
// character, a Backspace or a line break that changed the cells; it keeps what the grid's
// journal wrote down of it (the rows as they were before it, rows added or removed) and where
// the cursor stood before and after, so that a key costs what it changed and no compare of
// the grid. The text laid out last (an answer loaded, a draft restored) is the floor: undo
// goes back to it and no further. A new step after an undo drops what could have been redone.
class TypingHistory {
public:
    // Steps kept; the oldest goes first.
    static constexpr int MostSteps = 200;

    // The grid as laid out: the floor. From here on the grid keeps its journal.
    void reset(ManuscriptGrid &grid);
    // Closes a step: the changes of the grid since the last note, when they changed its cells;
    // otherwise only where the cursor stands is noted (an undo of the next step comes back
    // there).
    void note(ManuscriptGrid &grid);

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // One step back or forward on `grid`: its rows and cursor as they were before (after) the
    // step. False when there is none. Changes not yet noted are a step of their own first.
    bool undo(ManuscriptGrid &grid);
    bool redo(ManuscriptGrid &grid);

private:
    struct Step {
        ManuscriptGrid::Changes changes; // what takes the step back (or, on the redo side, again)
        QPoint before, after;
    };
    // Takes the last step of `from` back (or again, when not `back`) and moves it to `to`.
    bool walk(std::deque<Step> &from, std::deque<Step> &to, bool back, ManuscriptGrid &grid);

    std::deque<Step> m_undo;
    std::deque<Step> m_redo;
    QPoint m_cursor; // where the cursor stood when noted last
};
