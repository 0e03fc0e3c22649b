#include "board/TBoardGrapItem.h"

#include "board/TBoardGraps.h"
#include "board/TMarCustomBoard.h"

TBoardGrapItem::TBoardGrapItem(TBoardGraps &Graps, int Index) : FGraps(Graps), FIndex(Index) {}

void TBoardGrapItem::SetCentre(int x, int y)
{
    const QRect old = FBounds;
    FBounds = QRect(x - 2, y - 2, kSize, kSize);
    if (FVisible && old != FBounds) {
        FGraps.Board().update(old);
        FGraps.Board().update(FBounds);
    }
}

void TBoardGrapItem::SetVisible(bool v)
{
    if (FVisible == v)
        return;
    FVisible = v;
    FGraps.Board().update(FBounds);
}

Qt::CursorShape TBoardGrapItem::Cursor() const
{
    return kGrapRules[std::size_t(FIndex)].cursor;
}

void TBoardGrapItem::MouseDown(int X, int Y)
{
    FTracking = true;
    FGraps.ActiveGrap = FIndex;
    TMarCustomBoard &board = FGraps.Board();
    board.FMoving = false;
    board.SelectAt(X + Left(), Y + Top());
}

void TBoardGrapItem::MouseMove(int X, int Y)
{
    if (FTracking)
        FGraps.Board().TrackTo(X + Left(), Y + Top());
}

void TBoardGrapItem::MouseUp(int X, int Y)
{
    Q_UNUSED(X);
    Q_UNUSED(Y);
    if (!FTracking)
        return;
    // Cleared first so that a failing handler cannot leave the grip tracking.
    FTracking = false;
    FGraps.Board().EndTrack();
}
