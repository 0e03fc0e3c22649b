#pragma once

#include "manuscript/ManuscriptGrid.h"

#include <QPoint>

#include <deque>
#include <vector>

// Undo and redo of the pupil's typing in the grid. Each step is a syllable, a typed
// character, a Backspace or a line break that changed the cells; it keeps the rows it changed,
// as they were and as they became, and where the cursor stood. The text laid out last (an
// answer loaded, a draft restored) is the floor: undo goes back to it and no further. A new
// step after an undo drops what could have been redone.
class TypingHistory {
public:
    // Steps kept; the oldest goes first.
    static constexpr int MostSteps = 200;

    // The grid as laid out: the floor, and the state noted last.
    void reset(const ManuscriptGrid &laidOut);
    // The grid after an input; a step when its cells differ from the state noted last.
    void note(const ManuscriptGrid &now);
    // Only the cursor moved (the grid's revision says its text is as noted).
    void noteCursor(QPoint cursor) { m_noted.setCurrent(cursor.x(), cursor.y()); }

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // One step back or forward applied to `grid` (the grid shown, as noted last): its rows
    // and cursor as they were before (after) the step. False when there is none.
    bool undo(ManuscriptGrid &grid);
    bool redo(ManuscriptGrid &grid);

private:
    struct Rows {
        std::vector<ManuscriptGrid::Row> rows;
        QPoint cursor;
    };
    struct Step {
        int first = 0; // the first row that changed
        Rows before, after;
    };
    static void apply(ManuscriptGrid &grid, int first, const Rows &from, const Rows &to);
    // Takes the last step of `from` back (or again, when not `back`) and moves it to `to`.
    bool walk(std::deque<Step> &from, std::deque<Step> &to, bool back, ManuscriptGrid &grid);

    std::deque<Step> m_undo;
    std::deque<Step> m_redo;
    ManuscriptGrid m_noted; // the grid as noted last: kept up to date row by row
};
