/*
 * FakeBoardLink is the TBoardLink the tests use. It owns a TBoardItems bound to itself and turns
 * each callback into a counter, a logged word, or an answer taken from a flag. Tests set those
 * flags and onAdd before acting, then read the fields back.
 */
#pragma once

#include "board/TBoardItem.h"
#include "board/TBoardItems.h"
#include "board/TBoardLink.h"

#include <QStringList>
#include <functional>

// A board stand-in that records what the item list and the items ask of it.
class FakeBoardLink : public TBoardLink {
public:
    FakeBoardLink() : list(*this) {}

    TBoardItems &Items() override { return list; }
    void RedrawBoard() override
    {
        // Redraws inside a BeginUpdate/EndUpdate bracket are not counted.
        if (list.UpdateCount() == 0)
            ++redraws;
    }
    void SaveCanvas() override { ++saveDepth; }
    // Depth never goes below zero, even on an unmatched restore.
    void RestoreCanvas() override { saveDepth = saveDepth > 0 ? saveDepth - 1 : 0; }
    void PaintNewItem(TBoardItem &) override { ++newItemPaints; }
    void SetSelectedIndex(int index) override { selected = index; }
    void HideGraps() override { ++grapsHidden; }
    void DoItemAdd(TBoardItem *item) override
    {
        log << QStringLiteral("add");
        // onAdd lets a test inject behaviour such as throwing, after the add has been logged.
        if (onAdd)
            onAdd(item);
    }
    void DoItemDelete(TBoardItem *, bool &allow) override
    {
        log << QStringLiteral("delete?");
        // The answer comes from allowDelete after the question is logged, so vetoed deletes still
        // show in log.
        allow = allowDelete;
    }
    void DoItemClear(bool &allow) override
    {
        log << QStringLiteral("clear?");
        allow = allowClear;
    }

    TBoardItems list;
    int redraws = 0;
    int saveDepth = 0;
    int newItemPaints = 0;
    int selected = -1;
    int grapsHidden = 0;
    bool allowDelete = true;
    bool allowClear = true;
    QStringList log;
    std::function<void(TBoardItem *)> onAdd;
};
