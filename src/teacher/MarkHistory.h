#pragma once

#include "teacher/CorrectionRecords.h"

#include <QList>
#include <QUndoStack>

#include <functional>
#include <map>
#include <memory>

// Undo and redo of the marks of each page: adding, deleting, moving, resizing a mark and
// editing its text and score. Every change is kept as the page's marks before and after it, so
// a step back puts the page exactly as it was. Each page keeps its own history through page
// changes and uploads.
class MarkHistory {
public:
    // Shows a page's marks on the board (undo and redo call it for the page shown).
    using Apply = std::function<void(int page, const QList<MarkRecord> &marks)>;
    explicit MarkHistory(Apply apply);
    ~MarkHistory();

    // The marks a page shows when it comes on the board.
    void pageShown(int page, const QList<MarkRecord> &marks);
    // The marks of the page changed to these (by the teacher, on the board). Changes of one
    // burst (the same positive number, one after the other: a mark nudged by the arrow keys)
    // are one step.
    void changed(int page, const QList<MarkRecord> &marks, const QString &what, int burst = -1);

    bool canUndo(int page) const;
    bool canRedo(int page) const;
    void undo(int page);
    void redo(int page);

    // The correction was saved: every page's present state is the saved one.
    void setClean();
    // Every page is at its saved state.
    bool isClean() const;

    QUndoStack *stack(int page);

private:
    std::map<int, std::unique_ptr<QUndoStack>> m_stacks;
    std::map<int, QList<MarkRecord>> m_marks; // the last known marks of each page
    Apply m_apply;
};
