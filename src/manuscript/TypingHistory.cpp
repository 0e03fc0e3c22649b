#include "manuscript/TypingHistory.h"

#include <algorithm>

void TypingHistory::reset(const ManuscriptGrid &laidOut)
{
    m_undo.clear();
    m_redo.clear();
    m_noted = laidOut;
}

void TypingHistory::note(const ManuscriptGrid &now)
{
    const int was = m_noted.rowCount(), is = now.rowCount();
    const int common = std::min(was, is);
    // The rows that changed lie between those equal from the top and those equal from the end.
    int first = 0;
    while (first < common && m_noted.rowCells(first) == now.rowCells(first))
        ++first;
    const QPoint cursor(now.col(), now.row());
    if (first == was && first == is) {
        // The cursor moved: an undo of the next step comes back here.
        m_noted.setCurrent(cursor.x(), cursor.y());
        return;
    }
    int same = 0;
    while (same < common - first && m_noted.rowCells(was - 1 - same) == now.rowCells(is - 1 - same))
        ++same;
    Step step;
    step.first = first;
    step.before.cursor = QPoint(m_noted.col(), m_noted.row());
    step.after.cursor = cursor;
    for (int r = first; r < was - same; ++r)
        step.before.rows.push_back(m_noted.rowCells(r));
    for (int r = first; r < is - same; ++r)
        step.after.rows.push_back(now.rowCells(r));
    apply(m_noted, first, step.before, step.after);
    m_undo.push_back(std::move(step));
    if (int(m_undo.size()) > MostSteps)
        m_undo.pop_front();
    m_redo.clear();
}

void TypingHistory::apply(ManuscriptGrid &grid, int first, const Rows &from, const Rows &to)
{
    grid.replaceRows(first, int(from.rows.size()), to.rows);
    grid.setCurrent(to.cursor.x(), to.cursor.y());
}

bool TypingHistory::walk(std::deque<Step> &from, std::deque<Step> &to, bool back, ManuscriptGrid &grid)
{
    if (from.empty())
        return false;
    Step step = std::move(from.back());
    from.pop_back();
    if (back)
        apply(m_noted, step.first, step.after, step.before);
    else
        apply(m_noted, step.first, step.before, step.after);
    grid = m_noted;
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
