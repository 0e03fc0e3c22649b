/*
 * Records the pupil's grid edits as undoable steps: reset marks the floor and starts the grid's
 * journal, note turns what the journal collected since the last note into one step unless every
 * row came back as it was, and undo and redo move the last step between the two deques, reverting
 * its changes on the grid and putting the cursor back.
 */
#include "manuscript/TypingHistory.h"

#include <algorithm>

namespace {

// Whether the journal's changes leave the rows as they were (a syllable started and given
// up): only rows rewritten, each back to what it held.
bool changesNothing(const ManuscriptGrid &grid, const ManuscriptGrid::Changes &changes)
{
    // Only rows that were rewritten, still in range, and now packing to the cells they held before
    // count as no change; any added or removed row makes a step.
    return std::all_of(changes.begin(), changes.end(), [&](const ManuscriptGrid::RowChange &c) {
        return c.kind == ManuscriptGrid::RowChange::Rewritten && c.row < grid.rowCount()
            && ManuscriptGrid::packRow(grid.rowCells(c.row)) == c.cells;
    });
}

} // namespace

void TypingHistory::reset(ManuscriptGrid &grid)
{
    m_undo.clear();
    m_redo.clear();
    grid.keepJournal(true);
    m_cursor = QPoint(grid.col(), grid.row());
}

void TypingHistory::note(ManuscriptGrid &grid)
{
    ManuscriptGrid::Changes changes = grid.takeJournal();
    const QPoint cursor(grid.col(), grid.row());
    if (!changes.empty() && !changesNothing(grid, changes)) {
        m_undo.push_back({std::move(changes), m_cursor, cursor});
        if (int(m_undo.size()) > MostSteps)
            m_undo.pop_front();
        m_redo.clear();
    }
    m_cursor = cursor;
}

bool TypingHistory::walk(std::deque<Step> &from, std::deque<Step> &to, bool back, ManuscriptGrid &grid)
{
    // Pending edits become their own step first, so an undo right after typing takes back that
    // typing and not an older step.
    note(grid);
    if (from.empty())
        return false;
    Step step = std::move(from.back());
    from.pop_back();
    // revert hands back the changes that would repeat what it just took back, so the step can be
    // walked the other way.
    step.changes = grid.revert(std::move(step.changes));
    m_cursor = back ? step.before : step.after;
    grid.setCurrent(m_cursor.x(), m_cursor.y());
    to.push_back(std::move(step));
    return true;
}

bool TypingHistory::undo(ManuscriptGrid &grid)
{
    return walk(m_undo, m_redo, true, grid);
}

bool TypingHistory::redo(ManuscriptGrid &grid)
{
    return walk(m_redo, m_undo, false, grid);
}
