#include "board/TMarCustomBoard.h"

#include "board/BoardPainter.h"
#include "board/GdiDraw.h"
#include "platform/DrawUnits.h"
#include "platform/Guard.h"
#include "board/TBoardGraps.h"
#include "board/TBoardItem.h"
#include "board/TBoardItems.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

namespace {

TShiftState shiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b = Qt::NoButton)
{
    TShiftState s = 0;
    if (m & Qt::ShiftModifier)
        s |= ssShift;
    if (m & Qt::AltModifier)
        s |= ssAlt;
    if (m & Qt::ControlModifier)
        s |= ssCtrl;
    if (b & Qt::LeftButton)
        s |= ssLeft;
    if (b & Qt::RightButton)
        s |= ssRight;
    if (b & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

// Tracked corners follow the mouse without limit; only the integer range bounds them.
int addClamped(int a, int d)
{
    return int(std::clamp<qint64>(qint64(a) + d, INT32_MIN, INT32_MAX));
}

// The GDI rectangle (P1, P2), normalised and end-exclusive, as a QRect of that extent.
QRect gdiRect(QPoint p1, QPoint p2)
{
    const qint64 l = std::min(p1.x(), p2.x()), r = std::max(p1.x(), p2.x());
    const qint64 t = std::min(p1.y(), p2.y()), b = std::max(p1.y(), p2.y());
    // Frames far outside any window are kept within a range QRect can hold.
    static constexpr qint64 lim = 1 << 28;
    const auto c = [](qint64 v) { return int(std::clamp(v, -lim, lim)); };
    return QRect(c(l), c(t), c(r) - c(l), c(b) - c(t));
}

template <typename F>
struct Finally {
    F f;
    ~Finally() { f(); }
};
template <typename F>
Finally(F) -> Finally<F>;

} // namespace

TMarCustomBoard::TMarCustomBoard(QWidget *parent) : QWidget(parent)
{
    // Opaque, never erased first: every paint is one copy of BoardImage.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    FItems = std::make_unique<TBoardItems>(*this);
    FGraps = std::make_unique<TBoardGraps>(*this);
    resize(200, 100);

    // The window is ready: build the picture, then set up the window canvas.
    PaintBackground();
    PaintItems();
    FCanvas.PenWidth = 1;
    FCanvas.PenColor = fromColorValue(16777215);
    FCanvas.BrushClear = true;
    FCanvas.BrushColor = QColor(); // no colour
    FCanvas.Font = gdi::font(QStringLiteral("굴림"), 9);
    FCanvas.FontColor = fromColorValue(16777215);
}

TMarCustomBoard::~TMarCustomBoard() = default;

// --- properties -------------------------------------------------------------------------

void TMarCustomBoard::SetDrawTool(TDrawTool Value)
{
    if (ViewOnly) {
        FDrawTool = TDrawTool::dtSelect;
        return;
    }
    FDrawTool = Value;
    if (Value != TDrawTool::dtSelect) {
        FSelected = -1;
        HideGraps();
    }
}

void TMarCustomBoard::SetBoardColor(std::int32_t Value)
{
    if (FBoardColor == Value)
        return;
    FBoardColor = Value;
    RedrawBoard();
}

// --- picture ----------------------------------------------------------------------------

void TMarCustomBoard::PaintBackground()
{
    const QSize sz = size();
    const qreal ratio = pixelRatio();
    const QSize pixels = (QSizeF(sz) * ratio).toSize();
    if (BoardImage.size() != pixels || BoardImage.devicePixelRatio() != ratio) {
        BoardImage = sz.isEmpty() ? QImage() : QImage(pixels, QImage::Format_RGB32);
        BoardImage.setDevicePixelRatio(ratio);
    }
    if (BoardImage.isNull())
        return;
    QPainter p(&BoardImage);
    paintBoardBackground(p, QRect(QPoint(), sz), FBoardColor, Background);
}

void TMarCustomBoard::PaintItems()
{
    if (BoardImage.isNull())
        return;
    // Single-threaded: the depth stands for the image canvas's lock, and a redraw asked for
    // while items are being painted (an item setting its default text) waits for the end.
    ++FPaintDepth;
    Finally done{[this] { --FPaintDepth; }};
    QPainter p(&BoardImage);
    for (int i = 0; i < FItems->Count(); ++i)
        FItems->Item(i)->Draw(p);
}

void TMarCustomBoard::rebuildPicture()
{
    // An item that sets its text on the first draw asks for one more pass.
    for (int pass = 0; pass < 3; ++pass) {
        FRedrawPending = false;
        PaintBackground();
        PaintItems();
        if (!FRedrawPending)
            break;
    }
    FRedrawPending = false;
}

void TMarCustomBoard::RedrawBoard()
{
    if (FItems->UpdateCount() > 0)
        return;
    if (FPaintDepth > 0) {
        FRedrawPending = true;
        return;
    }
    SaveCanvas();
    Finally restore{[this] { RestoreCanvas(); }};
    rebuildPicture();
    Paint();
}

void TMarCustomBoard::Paint()
{
    update();
}

void TMarCustomBoard::PaintNewItem(TBoardItem &item)
{
    if (BoardImage.isNull())
        return;
    {
        ++FPaintDepth;
        Finally done{[this] { --FPaintDepth; }};
        QPainter p(&BoardImage);
        item.Draw(p);
        // The window canvas keeps what the item left: red pen 2 wide, clear brush, its font.
        FCanvas.PenWidth = p.pen().width();
        FCanvas.PenColor = p.pen().color();
        FCanvas.BrushClear = p.brush().style() == Qt::NoBrush;
        FCanvas.Font = p.font();
        FCanvas.FontColor = p.pen().color();
    }
    update();
    if (FRedrawPending) {
        FRedrawPending = false;
        RedrawBoard();
    }
}

void TMarCustomBoard::CopyToBitmap(QImage &Bitmap) const
{
    Bitmap = BoardImage.copy();
}

void TMarCustomBoard::DrawToBitmap(QImage &Bitmap) const
{
    if (Bitmap.isNull() || BoardImage.isNull())
        return;
    QPainter p(&Bitmap);
    p.drawImage(0, 0, BoardImage);
}

void TMarCustomBoard::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    const QRegion dirty = e->region();
    const qreal ratio = BoardImage.devicePixelRatio();
    const QRect imageRect(QPoint(), BoardImage.deviceIndependentSize().toSize());
    for (const QRect &r : dirty) {
        const QRect inImage = r & imageRect;
        if (!inImage.isEmpty())
            p.drawImage(QRectF(inImage), BoardImage,
                        QRectF(QPointF(inImage.topLeft()) * ratio, QSizeF(inImage.size()) * ratio));
    }
    // Only before the first redraw after a resize does the window reach past the picture.
    for (const QRect &r : dirty.subtracted(QRegion(imageRect)))
        p.fillRect(r, fromColorValue(FBoardColor));
    if (!FFrames.empty()) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        for (const QRect &f : FFrames)
            p.drawRect(QRectF(f.x(), f.y(), f.width() - 1, f.height() - 1));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    for (int i = 0; i < TBoardGraps::kCount; ++i) {
        const TBoardGrapItem &g = FGraps->Grap(i);
        if (g.Visible())
            p.fillRect(g.BoundsRect(), Qt::black);
    }
}

// --- canvas state -------------------------------------------------------------------------

void TMarCustomBoard::SaveCanvas()
{
    if (FSaveDepth == 0) {
        FSavedPenWidth = FCanvas.PenWidth;
        FSavedPenColor = FCanvas.PenColor;
        FSavedBrushColor = FCanvas.BrushColor;
    }
    ++FSaveDepth;
}

void TMarCustomBoard::RestoreCanvas()
{
    --FSaveDepth;
    if (FSaveDepth == 0) {
        FCanvas.PenWidth = FSavedPenWidth;
        FCanvas.PenColor = FSavedPenColor;
        FCanvas.BrushColor = FSavedBrushColor;
        FCanvas.PenMode = TBoardCanvas::pmCopy;
    } else if (FSaveDepth < 0) {
        FSaveDepth = 0;
    }
}

void TMarCustomBoard::setFramePen()
{
    FCanvas.PenWidth = 1;
    FCanvas.PenColor = Qt::black;
    FCanvas.BrushClear = true;
}

// --- hit test, rubber band, tracking --------------------------------------------------------

int TMarCustomBoard::ItemAtPos(QPoint P) const
{
    for (int i = FItems->Count() - 1; i >= 0; --i)
        if (FItems->Item(i)->PtInItem(P))
            return i;
    return -1;
}

void TMarCustomBoard::repaintFrame(const QRect &f)
{
    const QRect clip = rect();
    QRegion outline;
    outline += QRect(f.left(), f.top(), f.width(), 1);
    outline += QRect(f.left(), f.top() + f.height() - 1, f.width(), 1);
    outline += QRect(f.left(), f.top(), 1, f.height());
    outline += QRect(f.left() + f.width() - 1, f.top(), 1, f.height());
    update(outline.intersected(clip));
}

void TMarCustomBoard::DrawRubberBand(QPoint P1, QPoint P2)
{
    // Not-xor with the black pen inverts the outline; the same rectangle again puts the
    // pixels back. Only the window shows it, never BoardImage.
    FCanvas.PenMode = TBoardCanvas::pmNotXor;
    const QRect f = gdiRect(P1, P2);
    if (f.width() <= 0 || f.height() <= 0)
        return;
    const auto it = std::find(FFrames.begin(), FFrames.end(), f);
    if (it != FFrames.end())
        FFrames.erase(it);
    else
        FFrames.push_back(f);
    repaintFrame(f);
}

void TMarCustomBoard::BeginRubberBand(int X, int Y)
{
    // No tool, no mark: a press with dtNone would leave an invisible item behind.
    if (ViewOnly || FDrawTool == TDrawTool::dtNone || FDrawTool == TDrawTool::dtSelect)
        return;
    FStartPt = FEndPt = QPoint(X, Y);
    SaveCanvas();
    setFramePen();
    FBandActive = true;
}

void TMarCustomBoard::MoveRubberBand(int X, int Y)
{
    if (ViewOnly || !FBandActive)
        return;
    DrawRubberBand(FStartPt, FEndPt);
    FEndPt = QPoint(X, Y);
    DrawRubberBand(FStartPt, FEndPt);
}

void TMarCustomBoard::EndRubberBand(int X, int Y)
{
    if (ViewOnly || !FBandActive)
        return;
    FBandActive = false;
    DrawRubberBand(FStartPt, FEndPt);
    FEndPt = QPoint(X, Y);
    RestoreCanvas();
    CreateItem(FStartPt, FEndPt);
}

void TMarCustomBoard::CreateItem(QPoint StartPoint, QPoint EndPoint)
{
    if (ViewOnly)
        return;
    FItems->AddByTool(FDrawTool, StartPoint, EndPoint);
}

void TMarCustomBoard::SelectAt(int X, int Y)
{
    if (ViewOnly)
        return;
    if (FMoving) {
        const int i = ItemAtPos(QPoint(X, Y));
        if (i == -1) {
            FMouseDown = false;
            FSelected = -1;
            HideGraps();
            return;
        }
        HideGraps();
        if (i != FSelected) {
            FSelected = i;
            FGraps->SetPositions(*FItems->Item(i));
        }
    } else {
        HideGraps();
    }
    if (FSelected < 0 || FSelected >= FItems->Count())
        return;
    if (OnItemSelected)
        OnItemSelected(this, FItems->Item(FSelected));
    if (FSelected < 0 || FSelected >= FItems->Count())
        return; // the handler took the item away
    const TBoardItem *item = FItems->Item(FSelected);
    FStartPt = QPoint(item->Left(), item->Top());
    FEndPt = QPoint(item->Right(), item->Bottom());
    FLastPt = QPoint(X, Y);
    SaveCanvas();
    setFramePen();
    DrawRubberBand(FStartPt, FEndPt);
    FTrackActive = true;
}

void TMarCustomBoard::TrackTo(int X, int Y)
{
    if (ViewOnly || !FTrackActive)
        return;
    DrawRubberBand(FStartPt, FEndPt);
    const int dx = int(std::clamp<qint64>(qint64(X) - FLastPt.x(), INT32_MIN, INT32_MAX));
    const int dy = int(std::clamp<qint64>(qint64(Y) - FLastPt.y(), INT32_MIN, INT32_MAX));
    if (FMoving) {
        FStartPt = QPoint(addClamped(FStartPt.x(), dx), addClamped(FStartPt.y(), dy));
        FEndPt = QPoint(addClamped(FEndPt.x(), dx), addClamped(FEndPt.y(), dy));
    } else if (FGraps->ActiveGrap >= 0 && FGraps->ActiveGrap < TBoardGraps::kCount) {
        const TGrapRule &rule = kGrapRules[std::size_t(FGraps->ActiveGrap)];
        if (rule.moveStartX)
            FStartPt.setX(addClamped(FStartPt.x(), dx));
        if (rule.moveStartY)
            FStartPt.setY(addClamped(FStartPt.y(), dy));
        if (rule.moveEndX)
            FEndPt.setX(addClamped(FEndPt.x(), dx));
        if (rule.moveEndY)
            FEndPt.setY(addClamped(FEndPt.y(), dy));
    }
    FLastPt = QPoint(X, Y);
    DrawRubberBand(FStartPt, FEndPt);
}

void TMarCustomBoard::EndTrack()
{
    if (ViewOnly || !FTrackActive)
        return;
    FTrackActive = false;
    DrawRubberBand(FStartPt, FEndPt);
    TBoardItem *item = nullptr;
    {
        Finally restore{[this] { RestoreCanvas(); }};
        // The host may have deleted the item while the mouse was down.
        if (FSelected >= 0 && FSelected < FItems->Count()) {
            item = FItems->Item(FSelected);
            item->SetBounds(FStartPt.x(), FStartPt.y(), FEndPt.x(), FEndPt.y());
            FGraps->SetPositions(*item);
            FGraps->SetVisible(true);
        }
    }
    if (item && OnItemMoveSized)
        OnItemMoveSized(this, item);
}

// --- item events --------------------------------------------------------------------------

void TMarCustomBoard::HideGraps()
{
    FGraps->SetVisible(false);
}

void TMarCustomBoard::DoItemAdd(TBoardItem *item)
{
    if (OnItemAdd)
        OnItemAdd(this, item);
}

void TMarCustomBoard::DoItemDelete(TBoardItem *item, bool &allow)
{
    if (OnItemDelete)
        OnItemDelete(this, item, allow);
}

void TMarCustomBoard::DoItemClear(bool &allow)
{
    if (OnItemClear)
        OnItemClear(this, allow);
}

// --- mouse and keys -------------------------------------------------------------------------

void TMarCustomBoard::updateHoverCursor(QPoint p)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    const int g = FGraps->GrapAt(p);
    if (g >= 0)
        shape = FGraps->Grap(g).Cursor();
    else if (FDrawTool == TDrawTool::dtSelect && ItemAtPos(p) >= 0)
        shape = Qt::PointingHandCursor;
    if (cursor().shape() != shape)
        setCursor(shape);
}

void TMarCustomBoard::cancelLostDrag()
{
    // A press while a band or a drag frame is still up means its release never came (the
    // mouse was taken away): the old frame goes, the canvas is put back.
    if (!FBandActive && !FTrackActive && FCapturedGrap < 0)
        return;
    for (const QRect &f : FFrames)
        repaintFrame(f);
    FFrames.clear();
    if (FBandActive || FTrackActive)
        RestoreCanvas();
    FBandActive = FTrackActive = false;
    FCapturedGrap = -1;
}

bool TMarCustomBoard::pressGrip(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    if (e->button() == Qt::LeftButton)
        cancelLostDrag();
    const int g = FGraps->GrapAt(pos);
    if (g < 0)
        return false;
    // The grip takes the press and keeps the mouse until the release.
    if (e->button() == Qt::LeftButton) {
        FCapturedGrap = g;
        TBoardGrapItem &grap = FGraps->Grap(g);
        grap.MouseDown(pos.x() - grap.Left(), pos.y() - grap.Top());
    }
    return true;
}

void TMarCustomBoard::mousePressEvent(QMouseEvent *e)
{
    guarded([&] {
        const QPoint pos = e->position().toPoint();
        if (pressGrip(e))
            return;
        FClicked = e->button() == Qt::LeftButton;
        if (OnMouseDown)
            OnMouseDown(this, e->button(), shiftOf(e->modifiers(), e->buttons()), pos.x(), pos.y());
        if (e->button() != Qt::LeftButton)
            return;
        FMouseDown = true;
        FMoving = true;
        if (FDrawTool == TDrawTool::dtSelect)
            SelectAt(pos.x(), pos.y());
        else
            BeginRubberBand(pos.x(), pos.y());
    });
    e->accept();
}

void TMarCustomBoard::mouseDoubleClickEvent(QMouseEvent *e)
{
    guarded([&] {
        const QPoint pos = e->position().toPoint();
        // A grip knows no double clicks: the second press is an ordinary press.
        if (pressGrip(e))
            return;
        // The board adds nothing: no selection, no band; the release finds no press.
        FClicked = false;
        if (e->button() == Qt::LeftButton && OnDblClick)
            OnDblClick(this);
        if (OnMouseDown)
            OnMouseDown(this, e->button(), shiftOf(e->modifiers(), e->buttons()) | ssDouble,
                        pos.x(), pos.y());
    });
    e->accept();
}

void TMarCustomBoard::mouseMoveEvent(QMouseEvent *e)
{
    guarded([&] {
        const QPoint pos = e->position().toPoint();
        if (FCapturedGrap >= 0) {
            TBoardGrapItem &grap = FGraps->Grap(FCapturedGrap);
            grap.MouseMove(pos.x() - grap.Left(), pos.y() - grap.Top());
            return;
        }
        if (OnMouseMove)
            OnMouseMove(this, shiftOf(e->modifiers(), e->buttons()), pos.x(), pos.y());
        if (FMouseDown) {
            if (FDrawTool == TDrawTool::dtSelect)
                TrackTo(pos.x(), pos.y());
            else
                MoveRubberBand(pos.x(), pos.y());
        } else {
            updateHoverCursor(pos);
        }
    });
    e->accept();
}

void TMarCustomBoard::mouseReleaseEvent(QMouseEvent *e)
{
    guarded([&] {
        const QPoint pos = e->position().toPoint();
        if (FCapturedGrap >= 0) {
            if (e->button() == Qt::LeftButton) {
                TBoardGrapItem &grap = FGraps->Grap(FCapturedGrap);
                FCapturedGrap = -1;
                grap.MouseUp(pos.x() - grap.Left(), pos.y() - grap.Top());
                updateHoverCursor(pos);
            }
            return;
        }
        const bool left = e->button() == Qt::LeftButton;
        const bool click = left && FClicked && rect().contains(pos);
        if (left)
            FClicked = false;
        if (click && OnClick)
            OnClick(this);
        if (OnMouseUp)
            OnMouseUp(this, e->button(), shiftOf(e->modifiers(), e->buttons()), pos.x(), pos.y());
        if (!left)
            return;
        const bool wasDown = FMouseDown;
        FMouseDown = false;
        if (wasDown) {
            if (FDrawTool == TDrawTool::dtSelect)
                EndTrack();
            else
                EndRubberBand(pos.x(), pos.y());
        }
    });
    e->accept();
}

bool TMarCustomBoard::event(QEvent *e)
{
    // Every plain key goes to the host's key events: no focus moves on Tab, no shortcut
    // takes it away. Only keys pressed together with Alt go the usual way.
    if (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (!(k->modifiers() & Qt::AltModifier)) {
            if (e->type() == QEvent::KeyPress)
                keyPressEvent(k);
            e->accept();
            return true;
        }
    }
    return QWidget::event(e);
}

void TMarCustomBoard::keyPressEvent(QKeyEvent *e)
{
    guarded([&] {
        int key = e->key();
        if (OnKeyDown)
            OnKeyDown(this, key, shiftOf(e->modifiers()));
        if (key == 0 || !OnKeyPress)
            return;
        for (QChar ch : e->text()) {
            OnKeyPress(this, ch);
        }
    });
    e->accept();
}

void TMarCustomBoard::keyReleaseEvent(QKeyEvent *e)
{
    guarded([&] {
        if (e->isAutoRepeat())
            return;
        int key = e->key();
        if (OnKeyUp)
            OnKeyUp(this, key, shiftOf(e->modifiers()));
    });
    e->accept();
}
