#pragma once

#include "board/TDrawTool.h"

#include <QPoint>
#include <cstdint>
#include <memory>
#include <vector>

class TBoardItem;
class TBoardLink;

// The marks of the board's current page, bottom (index 0) to top. Owns its items.
class TBoardItems {
public:
    explicit TBoardItems(TBoardLink &Board);
    ~TBoardItems();
    TBoardItems(const TBoardItems &) = delete;
    TBoardItems &operator=(const TBoardItems &) = delete;

    TBoardLink &Board() const { return FBoard; }
    int Count() const { return int(FList.size()); }
    // An index outside 0..Count-1 is a programming error: MaruError "List index out of bounds".
    TBoardItem *Item(int Index) const;

    // Takes the item over, paints it on top of the picture and fires OnItemAdd.
    void Add(std::unique_ptr<TBoardItem> Item);
    // A new item for a tool from the rubber band's two corners (20-pixel minimum, text
    // items 80 wide, "생" for dt21, running numbers one above the largest). Returns it.
    TBoardItem *AddByTool(TDrawTool Tool, QPoint StartPoint, QPoint EndPoint);
    // Ask OnItemDelete / OnItemClear first; a veto changes nothing.
    void Delete(int Index);
    void Clear();

    void BeginUpdate();
    void EndUpdate();
    std::int32_t UpdateCount() const { return FUpdateCount; }
    void Changed();

private:
    void checkIndex(int Index) const;

    TBoardLink &FBoard;
    std::vector<std::unique_ptr<TBoardItem>> FList;
    std::int32_t FUpdateCount = 0;
};
