#pragma once

#include <QRect>
#include <Qt>

class TBoardGraps;

// One of the eight resize grips: a black 5 x 5 square centred on a corner or an edge
// middle of the selected item. The board draws the grips over its picture and passes them
// the mouse while they are pressed, as a child window holding the capture would get it.
class TBoardGrapItem {
public:
    static constexpr int kSize = 5;

    TBoardGrapItem(TBoardGraps &Graps, int Index);

    TBoardGraps &Graps() const { return FGraps; }
    int Index() const { return FIndex; }
    bool Tracking() const { return FTracking; }

    // Position and visibility, in board coordinates.
    QRect BoundsRect() const { return FBounds; }
    int Left() const { return FBounds.left(); }
    int Top() const { return FBounds.top(); }
    void SetCentre(int x, int y);
    bool Visible() const { return FVisible; }
    void SetVisible(bool v);
    Qt::CursorShape Cursor() const;

    // Left button handlers, (X, Y) in grip coordinates.
    void MouseDown(int X, int Y);
    void MouseMove(int X, int Y);
    void MouseUp(int X, int Y);

private:
    TBoardGraps &FGraps;
    int FIndex;
    QRect FBounds{0, 0, kSize, kSize};
    bool FVisible = false;
    bool FTracking = false;
};
