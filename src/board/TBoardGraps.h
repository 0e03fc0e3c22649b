#pragma once

#include "board/TBoardGrapItem.h"

#include <array>
#include <memory>

class TMarCustomBoard;
class TBoardItem;

// What each grip stands on, its cursor, and which tracked coordinates a drag of it moves.
struct TGrapRule {
    enum Col { atLeft, atCentreX, atRight } col;
    enum Row { atTop, atCentreY, atBottom } row;
    Qt::CursorShape cursor;
    bool moveStartX, moveStartY, moveEndX, moveEndY;
};

inline constexpr std::array<TGrapRule, 8> kGrapRules{{
    {TGrapRule::atLeft, TGrapRule::atTop, Qt::CrossCursor, true, true, false, false},
    {TGrapRule::atCentreX, TGrapRule::atTop, Qt::SizeVerCursor, false, true, false, false},
    {TGrapRule::atRight, TGrapRule::atTop, Qt::CrossCursor, false, true, true, false},
    {TGrapRule::atRight, TGrapRule::atCentreY, Qt::SizeHorCursor, false, false, true, false},
    {TGrapRule::atRight, TGrapRule::atBottom, Qt::CrossCursor, false, false, true, true},
    {TGrapRule::atCentreX, TGrapRule::atBottom, Qt::SizeVerCursor, false, false, false, true},
    {TGrapRule::atLeft, TGrapRule::atBottom, Qt::CrossCursor, true, false, false, true},
    {TGrapRule::atLeft, TGrapRule::atCentreY, Qt::SizeHorCursor, true, false, false, false},
}};
static_assert(kGrapRules.size() == 8, "eight grips");

// The board's eight grips, numbered 0 to 7 clockwise from the top-left corner.
class TBoardGraps {
public:
    static constexpr int kCount = 8;

    explicit TBoardGraps(TMarCustomBoard &Board);

    TMarCustomBoard &Board() const { return FBoard; }
    TBoardGrapItem &Grap(int i) const { return *FGrap[std::size_t(i)]; }
    int ActiveGrap = -1;

    // Centres the grips on the item's corners and edge middles, from its raw values.
    void SetPositions(const TBoardItem &Item);
    // Shows all eight when Show is true, the board's tool is dtSelect and an item is
    // selected; otherwise hides all eight.
    void SetVisible(bool Show);
    bool AnyVisible() const;
    // The visible grip at a board point (the one on top), or -1.
    int GrapAt(QPoint p) const;

private:
    TMarCustomBoard &FBoard;
    std::array<std::unique_ptr<TBoardGrapItem>, kCount> FGrap;
};
