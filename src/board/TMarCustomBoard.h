#pragma once

#include "board/BoardEvents.h"
#include "board/TBoardCanvas.h"
#include "board/TBoardLink.h"
#include "board/TDrawTool.h"

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

class TBoardGraps;
class TBoardItem;
class TBoardItems;

// The correction board: the page picture with its marks, drawn into an off-screen image
// (BoardImage) and copied to the window. The teacher draws a new mark with the current
// tool (rubber band), selects a mark, moves it and resizes it with eight grips. Every key
// goes to the host's key events; the board itself has no key logic.
class TMarCustomBoard : public QWidget, public TBoardLink {
    Q_OBJECT
public:
    explicit TMarCustomBoard(QWidget *parent = nullptr);
    ~TMarCustomBoard() override;

    // --- properties -----------------------------------------------------------------
    TBoardItems &Items() override { return *FItems; }
    const TBoardItems &Items() const { return *FItems; }
    int Selected() const { return FSelected; }
    TDrawTool DrawTool() const { return FDrawTool; }
    // While ViewOnly is true, stores dtSelect whatever the value. Any tool but dtSelect
    // ends the selection.
    void SetDrawTool(TDrawTool Value);
    // Colour value 0x00BBGGRR.
    std::int32_t BoardColor() const { return FBoardColor; }
    void SetBoardColor(std::int32_t Value);
    TBoardCanvas &Canvas() { return FCanvas; }
    TBoardGraps &Graps() const { return *FGraps; }

    QImage Background;   // the page picture under the marks; the host draws into it
    QImage BoardImage;   // what the window shows: board colour, background, every item
    bool ViewOnly = false;

    // --- operations the host calls ---------------------------------------------------------
    void RedrawBoard() override;
    // Pixels to each point of the picture: the screen's (150 % and 200 % screens get a
    // picture as sharp as the text around it).
    virtual qreal pixelRatio() const { return devicePixelRatioF(); }

    void CopyToBitmap(QImage &Bitmap) const;
    void DrawToBitmap(QImage &Bitmap) const;

    // --- operations of the board and its item list -------------------------------------
    void SaveCanvas() override;
    void RestoreCanvas() override;
    void PaintBackground();
    void PaintItems();
    void Paint();
    int ItemAtPos(QPoint P) const;
    void DrawRubberBand(QPoint P1, QPoint P2);
    void BeginRubberBand(int X, int Y);
    void MoveRubberBand(int X, int Y);
    void EndRubberBand(int X, int Y);
    void CreateItem(QPoint StartPoint, QPoint EndPoint);
    void SelectAt(int X, int Y);
    void TrackTo(int X, int Y);
    void EndTrack();

    // The inverted frames now on the window (rubber band or drag frame), as GDI rectangles.
    const std::vector<QRect> &InvertedFrames() const { return FFrames; }
    int SaveDepth() const { return FSaveDepth; }

    // --- item events ----------------------------------------------------------------------
    TBoardItemEvent OnItemAdd;
    TBoardItemDeleteEvent OnItemDelete;
    TBoardItemClearEvent OnItemClear;
    TBoardItemEvent OnItemMoveSized;
    TBoardItemEvent OnItemSelected;

    // --- the control's standard events ---------------------------------------------------
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;

protected:
    bool event(QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void keyReleaseEvent(QKeyEvent *e) override;

private:
    friend class TBoardGrapItem;

    // TBoardLink
    void PaintNewItem(TBoardItem &item) override;
    void SetSelectedIndex(int index) override { FSelected = index; }
    void HideGraps() override;
    void DoItemAdd(TBoardItem *item) override;
    void DoItemDelete(TBoardItem *item, bool &allow) override;
    void DoItemClear(bool &allow) override;

    void setFramePen();
    void repaintFrame(const QRect &r);
    void rebuildPicture();
    void updateHoverCursor(QPoint p);
    void cancelLostDrag();
    // A press on a grip: the grip takes it (true), the board does nothing more.
    bool pressGrip(QMouseEvent *e);

    std::unique_ptr<TBoardItems> FItems;
    std::unique_ptr<TBoardGraps> FGraps;
    TDrawTool FDrawTool = TDrawTool::dtNone;
    bool FMoving = false;
    int FSelected = -1;
    std::int32_t FBoardColor = 0xFFFFFF;
    bool FMouseDown = false;
    QPoint FStartPt, FEndPt, FLastPt;
    int FSavedPenWidth = 1;
    QColor FSavedPenColor;
    QColor FSavedBrushColor;
    int FSaveDepth = 0;
    TBoardCanvas FCanvas;

    bool FBandActive = false;   // a rubber band is being drawn
    bool FTrackActive = false;  // a drag frame is being tracked
    bool FClicked = false;      // a single press that a release may turn into OnClick
    int FCapturedGrap = -1;     // the grip that holds the mouse, or -1
    int FPaintDepth = 0;        // painting on BoardImage is under way
    bool FRedrawPending = false;
    std::vector<QRect> FFrames;
};
