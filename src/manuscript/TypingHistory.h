#pragma once

#include "manuscript/ManuscriptGrid.h"

#include <deque>
#include <optional>

// Undo and redo of the pupil's typing in the grid. The history keeps whole grids (the cells
// and the cursor), one for each step: a syllable, a typed character, a Backspace, a line break.
// The text laid out last (an answer loaded, a draft restored) is the floor: undo goes back to
// it and no further. A new step after an undo drops what could have been redone.
class TypingHistory {
public:
    // Steps kept; the oldest goes first. A 300-row grid takes about 160 KB a step.
    static constexpr int MostSteps = 100;

    // The grid as laid out: the floor, and the state noted last.
    void reset(const ManuscriptGrid &laidOut);
    // The grid after an input; a step when its cells differ from the state noted last.
    void note(const ManuscriptGrid &now);

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    // The state to show after one step back or forward; nothing when there is none.
    std::optional<ManuscriptGrid> undo();
    std::optional<ManuscriptGrid> redo();

private:
    std::deque<ManuscriptGrid> m_undo;
    std::deque<ManuscriptGrid> m_redo;
    ManuscriptGrid m_noted;
};
