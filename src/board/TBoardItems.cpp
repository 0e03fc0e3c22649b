#include "board/TBoardItems.h"

#include "platform/MaruError.h"
#include "board/TBoardItem.h"
#include "board/TBoardLink.h"

#include <algorithm>

namespace {
// Runs RestoreCanvas on the way out, also when a step failed.
struct CanvasSaved {
    explicit CanvasSaved(TBoardLink &b) : board(b) { board.SaveCanvas(); }
    ~CanvasSaved() { board.RestoreCanvas(); }
    TBoardLink &board;
};

constexpr int kMinExtent = 20;
constexpr int kTextExtra = 60;
} // namespace

TBoardItems::TBoardItems(TBoardLink &Board) : FBoard(Board) {}

TBoardItems::~TBoardItems() = default;

void TBoardItems::checkIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw MaruError(QStringLiteral("List index out of bounds (%1)").arg(Index));
}

TBoardItem *TBoardItems::Item(int Index) const
{
    checkIndex(Index);
    return FList[std::size_t(Index)].get();
}

void TBoardItems::Add(std::unique_ptr<TBoardItem> Item)
{
    if (!Item)
        return;
    CanvasSaved saved(FBoard);
    TBoardItem *item = Item.get();
    item->FBoard = &FBoard;
    FList.push_back(std::move(Item));
    FBoard.PaintNewItem(*item);
    FBoard.DoItemAdd(item);
}

TBoardItem *TBoardItems::AddByTool(TDrawTool Tool, QPoint StartPoint, QPoint EndPoint)
{
    CanvasSaved saved(FBoard);
    auto item = std::make_unique<TBoardItem>();
    // 64-bit so that a press near the end of the coordinate range cannot overflow.
    qint64 ex = EndPoint.x(), ey = EndPoint.y();
    if (ex - StartPoint.x() < kMinExtent)
        ex = qint64(StartPoint.x()) + kMinExtent;
    if (ey - StartPoint.y() < kMinExtent)
        ey = qint64(StartPoint.y()) + kMinExtent;
    if (Tool == TDrawTool::dtText)
        ex += kTextExtra;
    const auto clamp32 = [](qint64 v) { return std::int32_t(std::clamp<qint64>(v, INT32_MIN, INT32_MAX)); };
    item->SetBounds(StartPoint.x(), StartPoint.y(), clamp32(ex), clamp32(ey));
    item->FDrawTool = Tool;
    if (Tool == TDrawTool::dt21)
        item->FText = QStringLiteral("생");
    if (Tool == TDrawTool::dtNumber) {
        // One above the largest number on the page, as the number marks show it: marks put back
        // on the board from their records hold Number 0 and keep their number in their text.
        std::int32_t largest = 0;
        for (const auto &it : FList) {
            largest = std::max(largest, it->Number);
            if (it->GetDrawTool() == TDrawTool::dtNumber)
                largest = std::max(largest, TBoardItem::NumberShown(it->Text()));
        }
        item->Number = largest == INT32_MAX ? largest : largest + 1;
        item->FText = QStringLiteral("(%1)").arg(item->Number);
    }
    TBoardItem *raw = item.get();
    Add(std::move(item));
    return raw;
}

void TBoardItems::Delete(int Index)
{
    checkIndex(Index);
    bool allow = true;
    FBoard.DoItemDelete(FList[std::size_t(Index)].get(), allow);
    if (!allow)
        return;
    // The handler may have changed the list; look the index up again.
    checkIndex(Index);
    FList.erase(FList.begin() + Index);
    FBoard.SetSelectedIndex(-1);
    FBoard.HideGraps();
    Changed();
}

void TBoardItems::Clear()
{
    bool allow = true;
    FBoard.DoItemClear(allow);
    if (!allow)
        return;
    while (!FList.empty())
        FList.pop_back();
    FBoard.SetSelectedIndex(-1);
    FBoard.HideGraps();
    Changed();
}

void TBoardItems::BeginUpdate()
{
    ++FUpdateCount;
}

void TBoardItems::EndUpdate()
{
    FUpdateCount = FUpdateCount > 0 ? FUpdateCount - 1 : 0;
}

void TBoardItems::Changed()
{
    FBoard.RedrawBoard();
}
