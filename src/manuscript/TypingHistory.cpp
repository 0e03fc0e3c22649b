#include "manuscript/TypingHistory.h"

#include "manuscript/AnswerText.h"

void TypingHistory::reset(const ManuscriptGrid &laidOut)
{
    m_undo.clear();
    m_redo.clear();
    m_noted = laidOut;
}

void TypingHistory::note(const ManuscriptGrid &now)
{
    if (AnswerText::sameCells(now, m_noted)) {
        // The cursor moved: an undo of the next step comes back here.
        m_noted.setCurrent(now.col(), now.row());
        return;
    }
    m_undo.push_back(std::move(m_noted));
    if (int(m_undo.size()) > MostSteps)
        m_undo.pop_front();
    m_redo.clear();
    m_noted = now;
}

std::optional<ManuscriptGrid> TypingHistory::undo()
{
    if (m_undo.empty())
        return std::nullopt;
    m_redo.push_back(std::move(m_noted));
    m_noted = std::move(m_undo.back());
    m_undo.pop_back();
    return m_noted;
}

std::optional<ManuscriptGrid> TypingHistory::redo()
{
    if (m_redo.empty())
        return std::nullopt;
    m_undo.push_back(std::move(m_noted));
    m_noted = std::move(m_redo.back());
    m_redo.pop_back();
    return m_noted;
}
