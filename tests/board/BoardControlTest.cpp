/*
 * Tests TMarBoard through LoggedBoard, which records each board event in order and counts full
 * redraws made while no update batch is open. Mouse input, sent through QTest or directly, drives
 * the three gesture paths: drawing a new mark, selecting and dragging, and resizing through a
 * grip. The tests keep BoardImage, the built picture, apart from what is painted only on the
 * window: the rubber-band frames listed by InvertedFrames and the black 5 x 5 grips. SaveDepth is
 * checked after gestures, a press that comes without a release, and a throwing handler, to show
 * that each canvas save is matched by a restore.
 */
#include "platform/MaruError.h"
#include "board/TBoardGraps.h"
#include "board/TBoardItem.h"
#include "board/TBoardItems.h"
#include "board/TMarBoard.h"
#include "TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A mouse move with no button down (QTest moves the system cursor for those).
void hover(QWidget *w, QPoint pos)
{
    // Sent directly, so the board handles it before the next line runs.
    QMouseEvent e(QEvent::MouseMove, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}


// A board that counts its full redraws and logs every event in order.
class LoggedBoard : public TMarBoard {
public:
    // Every handler checks that the sender is this board. The delete and clear handlers copy
    // allowDelete and allowClear into allow, so a test can veto either. The final RedrawBoard
    // builds the 400 x 300 picture before any test starts.
    LoggedBoard()
    {
        resize(400, 300);
        OnItemAdd = [this](QObject *s, TBoardItem *) { note(s, "ItemAdd"); };
        OnItemSelected = [this](QObject *s, TBoardItem *) { note(s, "ItemSelected"); };
        OnItemMoveSized = [this](QObject *s, TBoardItem *) { note(s, "ItemMoveSized"); };
        OnItemDelete = [this](QObject *s, TBoardItem *, bool &allow) {
            note(s, "ItemDelete");
            allow = allowDelete;
        };
        OnItemClear = [this](QObject *s, bool &allow) {
            note(s, "ItemClear");
            allow = allowClear;
        };
        OnMouseDown = [this](QObject *s, Qt::MouseButton, TShiftState shift, int, int) {
            note(s, (shift & ssDouble) ? "MouseDown(double)" : "MouseDown");
        };
        OnMouseUp = [this](QObject *s, Qt::MouseButton, TShiftState, int, int) { note(s, "MouseUp"); };
        OnClick = [this](QObject *s) { note(s, "Click"); };
        OnDblClick = [this](QObject *s) { note(s, "DblClick"); };
        RedrawBoard();
    }
    // Counts a call only while Items has no open BeginUpdate batch.
    void RedrawBoard() override
    {
        if (Items().UpdateCount() == 0)
            ++redraws;
        TMarBoard::RedrawBoard();
    }
    void note(QObject *sender, const char *what)
    {
        EXPECT_EQ(sender, this);
        log << QString::fromLatin1(what);
    }
    // Bounds and tool are set before Add, so the add handler sees the finished mark. The list
    // takes ownership, and the returned pointer is valid while the mark stays in it.
    TBoardItem *addItem(TDrawTool tool, int l, int t, int r, int b)
    {
        auto it = std::make_unique<TBoardItem>();
        it->SetBounds(l, t, r, b);
        it->SetDrawTool(tool);
        TBoardItem *raw = it.get();
        Items().Add(std::move(it));
        return raw;
    }
    // Returns the raw Left, Top, Right, Bottom, which are not put in order; after a grip drag,
    // Right can be less than Left.
    std::array<int, 4> bounds(int i) const
    {
        const TBoardItem *it = Items().Item(i);
        return {it->Left(), it->Top(), it->Right(), it->Bottom()};
    }
    bool anyGrapVisible() const { return Graps().AnyVisible(); }
    // Each grip is a 5 x 5 square, so its centre is its top-left corner plus (2, 2), the point it
    // was placed on.
    QPoint grapCentre(int i) const { return Graps().Grap(i).BoundsRect().center(); }
    void clearLog()
    {
        log.clear();
        redraws = 0;
    }

    QStringList log;
    int redraws = 0;
    bool allowDelete = true;
    bool allowClear = true;
};

class BoardControl : public ::testing::Test {
protected:
    void press(QPoint p) { QTest::mousePress(&board, Qt::LeftButton, {}, p); }
    void move(QPoint p) { QTest::mouseMove(&board, p); }
    void release(QPoint p) { QTest::mouseRelease(&board, Qt::LeftButton, {}, p); }
    // Moves through the midpoint first, so the move handling sees one position in between before
    // the release.
    void drag(QPoint from, QPoint to)
    {
        press(from);
        move((from + to) / 2);
        move(to);
        release(to);
    }

    LoggedBoard board;
};

TEST_F(BoardControl, StartsEmptyWithNoSelection)
{
    EXPECT_EQ(board.Selected(), -1);
    EXPECT_EQ(board.DrawTool(), TDrawTool::dtNone);
    EXPECT_EQ(board.BoardColor(), 0xFFFFFF);
    EXPECT_EQ(board.Items().Count(), 0);
    EXPECT_FALSE(board.anyGrapVisible());
    EXPECT_EQ(board.BoardImage.size(), QSize(400, 300));
    EXPECT_EQ(board.BoardImage.pixel(10, 10), qRgb(255, 255, 255));
    for (int i = 0; i < TBoardGraps::kCount; ++i)
        EXPECT_EQ(board.Graps().Grap(i).BoundsRect().size(), QSize(5, 5));
}

// The rubber band runs from the press point to the last move: (100, 50) to (140, 60) gives a 40 x
// 10 frame. The new mark takes its corners from the press and release points instead. In the log,
// Click comes before MouseUp, and ItemAdd comes last.
TEST_F(BoardControl, RubberBandDrawsANewMark)
{
    board.SetDrawTool(TDrawTool::dt16);
    board.clearLog();
    press({100, 50});
    move({140, 60});
    ASSERT_EQ(board.InvertedFrames().size(), 1u);
    EXPECT_EQ(board.InvertedFrames()[0], QRect(100, 50, 40, 10));
    // The band lives on the window only.
    EXPECT_EQ(board.BoardImage.pixel(120, 50), qRgb(255, 255, 255));
    // Point (120, 50) lies on the band's top edge, which is black on the window.
    EXPECT_EQ(board.grab().toImage().pixel(120, 50), qRgb(0, 0, 0));
    move({180, 90});
    // Released elsewhere than the last move: no band stays behind.
    release({200, 110});
    EXPECT_TRUE(board.InvertedFrames().empty());
    ASSERT_EQ(board.Items().Count(), 1);
    EXPECT_EQ(board.bounds(0), (std::array{100, 50, 200, 110}));
    EXPECT_EQ(board.Items().Item(0)->DrawTool(), TDrawTool::dt16);
    EXPECT_EQ(board.log, (QStringList{"MouseDown", "Click", "MouseUp", "ItemAdd"}));
    EXPECT_EQ(board.redraws, 0); // the new mark is painted on top, no rebuild
    // A dt16 mark paints red inside its bounds, at (150, 78).
    EXPECT_TRUE(testsupport::isRed(board.BoardImage.pixel(150, 78)));
    EXPECT_EQ(board.SaveDepth(), 0);
    EXPECT_EQ(board.Selected(), -1);
}

TEST_F(BoardControl, PressOnAMarkWithADrawingToolDrawsAnotherMark)
{
    board.addItem(TDrawTool::dt11, 50, 50, 150, 150);
    board.SetDrawTool(TDrawTool::dt21);
    // A 2-pixel drag still gives a 20 x 20 mark at the press point. A dt21 mark gets a default
    // text, and the mark under the press is not selected.
    drag({60, 60}, {62, 62});
    ASSERT_EQ(board.Items().Count(), 2);
    EXPECT_EQ(board.bounds(1), (std::array{60, 60, 80, 80}));
    EXPECT_EQ(board.Items().Item(1)->Text(), QString::fromUtf8("생"));
    EXPECT_EQ(board.Selected(), -1);
}

TEST_F(BoardControl, PressWithNoToolLeavesNoInvisibleMark)
{
    ASSERT_EQ(board.DrawTool(), TDrawTool::dtNone);
    drag({10, 10}, {80, 80});
    EXPECT_EQ(board.Items().Count(), 0);
    EXPECT_TRUE(board.InvertedFrames().empty());
    EXPECT_EQ(board.SaveDepth(), 0);
}

// The press selects at once and hides the grips until release, while a frame shows the mark's own
// bounds. ItemMoveSized is raised even though the mark did not move, and the release costs one
// redraw.
TEST_F(BoardControl, PressAndReleaseOnAMarkSelectsItAndRedrawsOnce)
{
    board.addItem(TDrawTool::dt16, 50, 40, 150, 80);
    board.SetDrawTool(TDrawTool::dtSelect);
    board.clearLog();
    press({60, 50});
    EXPECT_EQ(board.Selected(), 0);
    EXPECT_FALSE(board.anyGrapVisible()); // hidden while the mouse is down
    ASSERT_EQ(board.InvertedFrames().size(), 1u);
    EXPECT_EQ(board.InvertedFrames()[0], QRect(50, 40, 100, 40));
    release({60, 50});
    EXPECT_EQ(board.log, (QStringList{"MouseDown", "ItemSelected", "Click", "MouseUp", "ItemMoveSized"}));
    EXPECT_EQ(board.redraws, 1);
    EXPECT_TRUE(board.anyGrapVisible());
    EXPECT_TRUE(board.InvertedFrames().empty());
    EXPECT_EQ(board.bounds(0), (std::array{50, 40, 150, 80}));
    // Grips centred on corners and edge middles.
    const QPoint expected[8] = {{50, 40}, {100, 40}, {150, 40}, {150, 60},
                                {150, 80}, {100, 80}, {50, 80},  {50, 60}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(board.grapCentre(i), expected[i]) << i;
        EXPECT_EQ(board.Graps().Grap(i).BoundsRect().topLeft(), expected[i] - QPoint(2, 2));
    }
    // Black 5 x 5 squares on the window, not in the picture.
    const QImage shown = board.grab().toImage();
    // The square of grip 0 covers (48, 38) to (52, 42) inclusive, so (53, 43) lies just outside
    // it.
    EXPECT_EQ(shown.pixel(48, 38), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(52, 42), qRgb(0, 0, 0));
    EXPECT_NE(shown.pixel(53, 43), qRgb(0, 0, 0));
    EXPECT_NE(board.BoardImage.pixel(48, 38), qRgb(0, 0, 0));
    EXPECT_EQ(board.SaveDepth(), 0);
}

TEST_F(BoardControl, DoubleClickOnAMarkRaisesEventsInOrder)
{
    board.addItem(TDrawTool::dt16, 50, 40, 150, 80);
    board.SetDrawTool(TDrawTool::dtSelect);
    board.clearLog();
    QTest::mouseClick(&board, Qt::LeftButton, {}, {60, 50});
    QTest::mouseDClick(&board, Qt::LeftButton, {}, {60, 50});
    QTest::mouseRelease(&board, Qt::LeftButton, {}, {60, 50});
    EXPECT_EQ(board.log, (QStringList{"MouseDown", "ItemSelected", "Click", "MouseUp", "ItemMoveSized", "DblClick",
                                      "MouseDown(double)", "MouseUp"}));
    EXPECT_TRUE(board.InvertedFrames().empty());
    EXPECT_EQ(board.Selected(), 0);
}

// The mark keeps the offset from its corner to the press point, (10, 10). A move to (-100, 500)
// therefore puts its top-left corner at (-110, 490), and its 100 x 40 size is kept.
TEST_F(BoardControl, DraggingAMarkMovesItWithoutTouchingThePicture)
{
    board.addItem(TDrawTool::dt16, 50, 40, 150, 80);
    board.SetDrawTool(TDrawTool::dtSelect);
    press({60, 50});
    const QImage before = board.BoardImage.copy();
    move({70, 45});
    move({-100, 500}); // off the board: nothing is clamped
    ASSERT_EQ(board.InvertedFrames().size(), 1u);
    EXPECT_EQ(board.InvertedFrames()[0], QRect(-110, 490, 100, 40));
    EXPECT_EQ(board.BoardImage, before);
    board.clearLog();
    release({-100, 500});
    EXPECT_EQ(board.bounds(0), (std::array{-110, 490, -10, 530}));
    // Released outside the board: no click.
    EXPECT_EQ(board.log, (QStringList{"MouseUp", "ItemMoveSized"}));
    EXPECT_EQ(board.redraws, 1);
}

TEST_F(BoardControl, APressAfterALostReleaseStartsClean)
{
    board.addItem(TDrawTool::dt16, 50, 40, 150, 80);
    board.SetDrawTool(TDrawTool::dtSelect);
    press({60, 50});
    move({70, 60});
    // The release never arrives; the next press starts over.
    press({60, 50});
    EXPECT_EQ(board.InvertedFrames().size(), 1u);
    EXPECT_EQ(board.SaveDepth(), 1);
    release({60, 50});
    EXPECT_TRUE(board.InvertedFrames().empty());
    EXPECT_EQ(board.SaveDepth(), 0);
    EXPECT_EQ(board.bounds(0), (std::array{50, 40, 150, 80}));
}

// Grip 4 sets Right and Bottom directly, so dragging it to (60, 70) leaves bounds of (100, 100,
// 60, 70) with the order reversed. Grip 1 then sits at ((100 + 60) / 2, 100) = (80, 100), and a
// hit test still finds the mark at (80, 85).
TEST_F(BoardControl, GripDragResizesPastTheOppositeCorner)
{
    board.addItem(TDrawTool::dt16, 100, 100, 200, 160);
    board.SetDrawTool(TDrawTool::dtSelect);
    QTest::mouseClick(&board, Qt::LeftButton, {}, {150, 130});
    ASSERT_TRUE(board.anyGrapVisible());
    board.clearLog();
    // Grip 4 at (200, 160), dragged up and left past grip 0.
    QPoint g = board.grapCentre(4);
    ASSERT_EQ(g, QPoint(200, 160));
    EXPECT_EQ(board.Graps().Grap(4).Cursor(), Qt::CrossCursor);
    press(g);
    EXPECT_FALSE(board.anyGrapVisible());
    move({150, 120});
    move({60, 70});
    release({60, 70});
    EXPECT_EQ(board.bounds(0), (std::array{100, 100, 60, 70}));
    // A grip press is the grip's, not the board's: no board mouse events.
    EXPECT_EQ(board.log, (QStringList{"ItemSelected", "ItemMoveSized"}));
    EXPECT_EQ(board.redraws, 1);
    EXPECT_TRUE(board.anyGrapVisible());
    // Grips on the raw values: grip 0 at (Left, Top) = (100, 100), grip 4 at (60, 70).
    EXPECT_EQ(board.grapCentre(0), QPoint(100, 100));
    EXPECT_EQ(board.grapCentre(4), QPoint(60, 70));
    EXPECT_EQ(board.grapCentre(1), QPoint(80, 100));
    // Still hit inside.
    EXPECT_EQ(board.ItemAtPos({80, 85}), 0);
    EXPECT_EQ(board.SaveDepth(), 0);
}

// Corner grips move two edges and show a cross cursor. Grips 1 and 5 move only the top or bottom
// edge, and grips 3 and 7 move only the right or left edge. For example, grip 6 dragged by (+10,
// +7) changes Left to 110 and Bottom to 167.
TEST_F(BoardControl, EachGripMovesItsOwnEdges)
{
    struct Case {
        int grip;
        Qt::CursorShape cursor;
        std::array<int, 4> after; // item (100, 100, 200, 160) dragged by (+10, +7)
    };
    const Case cases[] = {
        {0, Qt::CrossCursor, {110, 107, 200, 160}},   {1, Qt::SizeVerCursor, {100, 107, 200, 160}},
        {2, Qt::CrossCursor, {100, 107, 210, 160}},   {3, Qt::SizeHorCursor, {100, 100, 210, 160}},
        {4, Qt::CrossCursor, {100, 100, 210, 167}},   {5, Qt::SizeVerCursor, {100, 100, 200, 167}},
        {6, Qt::CrossCursor, {110, 100, 200, 167}},   {7, Qt::SizeHorCursor, {110, 100, 200, 160}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.grip);
        LoggedBoard b;
        b.addItem(TDrawTool::dt16, 100, 100, 200, 160);
        b.SetDrawTool(TDrawTool::dtSelect);
        QTest::mouseClick(&b, Qt::LeftButton, {}, {150, 130});
        const QPoint g = b.grapCentre(c.grip);
        EXPECT_EQ(b.Graps().Grap(c.grip).Cursor(), c.cursor);
        hover(&b, g);
        EXPECT_EQ(b.cursor().shape(), c.cursor);
        QTest::mousePress(&b, Qt::LeftButton, {}, g);
        QTest::mouseMove(&b, g + QPoint(10, 7));
        QTest::mouseRelease(&b, Qt::LeftButton, {}, g + QPoint(10, 7));
        EXPECT_EQ(b.bounds(0), c.after);
    }
}

// The press ends the selection without an ItemSelected event and without showing a frame, and the
// mark stays where it was.
TEST_F(BoardControl, PressOnEmptySpaceDeselectsQuietly)
{
    board.addItem(TDrawTool::dt16, 50, 40, 150, 80);
    board.SetDrawTool(TDrawTool::dtSelect);
    QTest::mouseClick(&board, Qt::LeftButton, {}, {60, 50});
    ASSERT_EQ(board.Selected(), 0);
    board.clearLog();
    press({300, 200});
    move({320, 220});
    release({320, 220});
    EXPECT_EQ(board.Selected(), -1);
    EXPECT_FALSE(board.anyGrapVisible());
    EXPECT_EQ(board.log, (QStringList{"MouseDown", "Click", "MouseUp"}));
    EXPECT_TRUE(board.InvertedFrames().empty());
    EXPECT_EQ(board.bounds(0), (std::array{50, 40, 150, 80}));
}

TEST_F(BoardControl, TheMarkOnTopWinsAPressInTheOverlap)
{
    // Mark 1 is added later and wins at (120, 120), where the two marks overlap. Where only mark 0
    // lies, the hit test finds mark 0, and away from both it gives -1.
    board.addItem(TDrawTool::dt16, 50, 50, 150, 150);
    board.addItem(TDrawTool::dt41, 100, 100, 200, 200);
    board.SetDrawTool(TDrawTool::dtSelect);
    QTest::mouseClick(&board, Qt::LeftButton, {}, {120, 120});
    EXPECT_EQ(board.Selected(), 1);
    EXPECT_EQ(board.ItemAtPos({60, 60}), 0);
    EXPECT_EQ(board.ItemAtPos({300, 60}), -1);
}

// Choosing a drawing tool clears the selection, and going back to dtSelect does not bring it back.
TEST_F(BoardControl, ChoosingADrawingToolEndsTheSelection)
{
    board.addItem(TDrawTool::dt16, 50, 40, 150, 80);
    board.SetDrawTool(TDrawTool::dtSelect);
    QTest::mouseClick(&board, Qt::LeftButton, {}, {60, 50});
    ASSERT_TRUE(board.anyGrapVisible());
    board.SetDrawTool(TDrawTool::dt16);
    EXPECT_EQ(board.Selected(), -1);
    EXPECT_FALSE(board.anyGrapVisible());
    board.SetDrawTool(TDrawTool::dtSelect);
    EXPECT_EQ(board.Selected(), -1);
    EXPECT_FALSE(board.anyGrapVisible());
}

// While ViewOnly is set, SetDrawTool is ignored, and no drag moves, resizes or selects a mark,
// draws a frame or redraws.
TEST_F(BoardControl, ViewOnlyLocksEverything)
{
    board.addItem(TDrawTool::dt16, 50, 40, 150, 80);
    board.SetDrawTool(TDrawTool::dtSelect);
    QTest::mouseClick(&board, Qt::LeftButton, {}, {60, 50});
    const QPoint grip = board.grapCentre(4);
    board.ViewOnly = true;
    board.SetDrawTool(TDrawTool::dt16);
    EXPECT_EQ(board.DrawTool(), TDrawTool::dtSelect);
    board.clearLog();
    drag({60, 50}, {200, 200});            // would move the mark
    drag(grip, {300, 250});                // would resize it
    drag({250, 250}, {300, 290});          // empty space
    EXPECT_EQ(board.bounds(0), (std::array{50, 40, 150, 80}));
    EXPECT_EQ(board.Items().Count(), 1);
    EXPECT_FALSE(board.log.contains(QStringLiteral("ItemSelected")));
    EXPECT_FALSE(board.log.contains(QStringLiteral("ItemMoveSized")));
    EXPECT_TRUE(board.InvertedFrames().empty());
    EXPECT_EQ(board.redraws, 0);
}

// The hand cursor shows only over a mark while the tool is dtSelect; with a drawing tool, the
// arrow cursor stays.
TEST_F(BoardControl, HoverShowsTheHandOverMarksOnlyWithTheSelectTool)
{
    board.addItem(TDrawTool::dt16, 50, 40, 150, 80);
    board.SetDrawTool(TDrawTool::dtSelect);
    hover(&board, {60, 50});
    EXPECT_EQ(board.cursor().shape(), Qt::PointingHandCursor);
    hover(&board, {300, 250});
    EXPECT_EQ(board.cursor().shape(), Qt::ArrowCursor);
    board.SetDrawTool(TDrawTool::dt16);
    hover(&board, {60, 50});
    EXPECT_EQ(board.cursor().shape(), Qt::ArrowCursor);
}

// Vetoed delete and clear calls keep both marks, the selection and the grips. The allowed clear
// logs only ItemClear, ends the selection, redraws once and leaves the picture white where the
// mark was.
TEST_F(BoardControl, ClearAndDeleteEndTheSelectionUnlessVetoed)
{
    board.addItem(TDrawTool::dt16, 50, 40, 150, 80);
    board.addItem(TDrawTool::dt11, 200, 40, 250, 80);
    board.SetDrawTool(TDrawTool::dtSelect);
    QTest::mouseClick(&board, Qt::LeftButton, {}, {60, 50});
    board.allowDelete = false;
    board.allowClear = false;
    board.Items().Delete(0);
    board.Items().Clear();
    EXPECT_EQ(board.Items().Count(), 2);
    EXPECT_EQ(board.Selected(), 0);
    EXPECT_TRUE(board.anyGrapVisible());
    board.allowClear = true;
    board.clearLog();
    board.Items().Clear();
    EXPECT_EQ(board.log, QStringList{"ItemClear"});
    EXPECT_EQ(board.Items().Count(), 0);
    EXPECT_EQ(board.Selected(), -1);
    EXPECT_FALSE(board.anyGrapVisible());
    EXPECT_EQ(board.redraws, 1);
    EXPECT_EQ(board.BoardImage.pixel(100, 60), qRgb(255, 255, 255));
}

// The 100 x 50 blue background is drawn at the top-left, with the board colour everywhere else.
// Setting the same colour a second time does not redraw, so the count stays at 1.
TEST_F(BoardControl, PictureIsColourBackgroundAndMarks)
{
    board.Background = QImage(100, 50, QImage::Format_RGB32);
    board.Background.fill(qRgb(0, 0, 255));
    board.addItem(TDrawTool::dt46, 150, 150, 250, 170);
    board.clearLog();
    board.SetBoardColor(0x00FF00); // 0x00BBGGRR: green
    board.SetBoardColor(0x00FF00);
    EXPECT_EQ(board.redraws, 1);
    EXPECT_EQ(board.BoardImage.pixel(10, 10), qRgb(0, 0, 255));
    EXPECT_EQ(board.BoardImage.pixel(300, 10), qRgb(0, 255, 0));
    EXPECT_TRUE(testsupport::isRed(board.BoardImage.pixel(200, 150)));

    QImage copy;
    // DrawToBitmap draws from the top-left corner even into a smaller picture, so (5, 5) is blue.
    board.CopyToBitmap(copy);
    EXPECT_EQ(copy, board.BoardImage);
    QImage small(50, 50, QImage::Format_RGB32);
    small.fill(Qt::black);
    board.DrawToBitmap(small);
    EXPECT_EQ(small.pixel(5, 5), qRgb(0, 0, 255));

    // Batches: nothing is rebuilt while updating; the size follows the control on redraw.
    board.Items().BeginUpdate();
    board.resize(500, 320);
    board.SetBoardColor(0x0000FF);
    EXPECT_EQ(board.BoardImage.pixel(300, 10), qRgb(0, 255, 0));
    board.Items().Item(0)->SetLeft(10);
    board.Items().EndUpdate();
    board.RedrawBoard();
    EXPECT_EQ(board.BoardImage.size(), QSize(500, 320));
    EXPECT_EQ(board.BoardImage.pixel(300, 10), qRgb(255, 0, 0));
}

// A dtText mark starts with "input Text" and a dt44 mark with "?". Setting an empty text brings
// the default back.
TEST_F(BoardControl, DefaultTextsOfAddedMarksAreStoredAndShown)
{
    board.clearLog();
    TBoardItem *text = board.addItem(TDrawTool::dtText, 10, 10, 150, 40);
    EXPECT_EQ(text->Text(), QStringLiteral("input Text"));
    EXPECT_GE(board.redraws, 1);
    TBoardItem *sign = board.addItem(TDrawTool::dt44, 10, 100, 150, 130);
    EXPECT_EQ(sign->Text(), QStringLiteral("?"));
    // The window canvas keeps the last item's font: the host measures texts with it.
    EXPECT_TRUE(board.Canvas().Font.bold());
    EXPECT_EQ(board.Canvas().Font.pixelSize(), 21);
    EXPECT_EQ(board.SaveDepth(), 0);
    text->SetText(QString());
    EXPECT_EQ(text->Text(), QStringLiteral("input Text"));
}

// The handler's exception passes out of Add, yet the canvas is already restored: the depth is 0
// and the pen width is 1. A further RestoreCanvas at depth 0 leaves the depth at 0.
TEST_F(BoardControl, AddRestoresTheCanvasWhenItsHandlerFails)
{
    board.OnItemAdd = [](QObject *, TBoardItem *) { throw MaruError(QStringLiteral("no")); };
    EXPECT_THROW(board.addItem(TDrawTool::dt11, 0, 0, 30, 30), MaruError);
    EXPECT_EQ(board.SaveDepth(), 0);
    EXPECT_EQ(board.Canvas().PenWidth, 1);
    board.RestoreCanvas();
    EXPECT_EQ(board.SaveDepth(), 0);
}

// A line edit sits next to the board to take focus, yet Tab and Backtab keep focus on the board.
// Key codes go to OnKeyDown, written in hex, and the characters 9 and 13 go to OnKeyPress.
TEST_F(BoardControl, EveryPlainKeyReachesTheHost)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *edit = new QLineEdit(&form);
    auto *b = new TMarBoard(&form);
    layout->addWidget(edit);
    layout->addWidget(b);
    QStringList keys;
    b->OnKeyDown = [&](QObject *s, int &key, TShiftState) {
        EXPECT_EQ(s, b);
        keys << QStringLiteral("down %1").arg(key, 0, 16);
    };
    b->OnKeyPress = [&](QObject *, QChar &ch) { keys << QStringLiteral("press %1").arg(ch.unicode()); };
    form.show();
    b->setFocus();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    b->setFocus();
    for (Qt::Key k : {Qt::Key_Tab, Qt::Key_Left, Qt::Key_Down, Qt::Key_Return, Qt::Key_Escape, Qt::Key_Delete,
                      Qt::Key_PageDown})
        QTest::keyClick(b, k);
    QTest::keyClick(b, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(b->hasFocus());
    EXPECT_TRUE(keys.contains(QStringLiteral("down %1").arg(int(Qt::Key_Tab), 0, 16)));
    EXPECT_TRUE(keys.contains(QStringLiteral("press 9")));
    EXPECT_TRUE(keys.contains(QStringLiteral("down %1").arg(int(Qt::Key_Left), 0, 16)));
    EXPECT_TRUE(keys.contains(QStringLiteral("down %1").arg(int(Qt::Key_Return), 0, 16)));
    EXPECT_TRUE(keys.contains(QStringLiteral("down %1").arg(int(Qt::Key_PageDown), 0, 16)));
    EXPECT_TRUE(keys.contains(QStringLiteral("down %1").arg(int(Qt::Key_Backtab), 0, 16)));
    EXPECT_TRUE(keys.contains(QStringLiteral("press 13")));
}

} // namespace
