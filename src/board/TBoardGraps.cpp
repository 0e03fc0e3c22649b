#include "board/TBoardGraps.h"

#include "board/TBoardItem.h"
#include "board/TMarCustomBoard.h"

TBoardGraps::TBoardGraps(TMarCustomBoard &Board) : FBoard(Board)
{
    for (int i = 0; i < kCount; ++i)
        FGrap[std::size_t(i)] = std::make_unique<TBoardGrapItem>(*this, i);
}

void TBoardGraps::SetPositions(const TBoardItem &Item)
{
    const qint64 L = Item.Left(), T = Item.Top(), R = Item.Right(), B = Item.Bottom();
    const qint64 cx = L + (R - L) / 2, cy = T + (B - T) / 2;
    for (int i = 0; i < kCount; ++i) {
        const TGrapRule &rule = kGrapRules[std::size_t(i)];
        const qint64 x = rule.col == TGrapRule::atLeft ? L : rule.col == TGrapRule::atRight ? R : cx;
        const qint64 y = rule.row == TGrapRule::atTop ? T : rule.row == TGrapRule::atBottom ? B : cy;
        // Keep the square's corner within the integer range.
        const auto fit = [](qint64 v) { return int(std::clamp<qint64>(v, INT32_MIN + 8, INT32_MAX - 8)); };
        Grap(i).SetCentre(fit(x), fit(y));
    }
}

void TBoardGraps::SetVisible(bool Show)
{
    const bool show = Show && FBoard.DrawTool() == TDrawTool::dtSelect && FBoard.Selected() >= 0;
    for (int i = 0; i < kCount; ++i)
        Grap(i).SetVisible(show);
}

bool TBoardGraps::AnyVisible() const
{
    for (int i = 0; i < kCount; ++i)
        if (Grap(i).Visible())
            return true;
    return false;
}

int TBoardGraps::GrapAt(QPoint p) const
{
    // Later grips lie over earlier ones.
    for (int i = kCount - 1; i >= 0; --i)
        if (Grap(i).Visible() && Grap(i).BoundsRect().contains(p))
            return i;
    return -1;
}
