#pragma once

class QPainter;
class TBoardItem;
class TBoardItems;

// What the item list and its items expect of their board. The board control implements it;
// tests of the item rules use a small stand-in.
class TBoardLink {
public:
    virtual ~TBoardLink() = default;

    virtual TBoardItems &Items() = 0;
    virtual void RedrawBoard() = 0;
    virtual void SaveCanvas() = 0;
    virtual void RestoreCanvas() = 0;
    // Paints a newly added item on the window and on the off-screen picture, without a
    // rebuild of the picture.
    virtual void PaintNewItem(TBoardItem &item) = 0;
    virtual void SetSelectedIndex(int index) = 0;
    virtual void HideGraps() = 0;

    // The board's events; each does nothing while its handler is unassigned.
    virtual void DoItemAdd(TBoardItem *item) = 0;
    virtual void DoItemDelete(TBoardItem *item, bool &allow) = 0;
    virtual void DoItemClear(bool &allow) = 0;
};
