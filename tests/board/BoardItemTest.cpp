/*
 * Tests the board item list and its items through FakeBoardLink, which counts redraws, canvas
 * saves, new-item paints, hidden grips and selection changes, and logs each add, delete and clear
 * hook. Each test builds a fresh link, fills its list with makeItem or AddByTool, and drives
 * setters, Delete, Clear or the update bracket. It then checks what the link recorded. Most tests
 * are tables of cases, with SCOPED_TRACE naming the case that failed.
 */
#include "FakeBoardLink.h"
#include "platform/MaruError.h"
#include "TestSupport.h"

#include <functional>
#include <memory>

namespace {

// Builds an item on no board, with the corners stored exactly as given (not normalised) and dt11
// as the default kind.
std::unique_ptr<TBoardItem> makeItem(int l, int t, int r, int b, TDrawTool tool = TDrawTool::dt11)
{
    auto item = std::make_unique<TBoardItem>();
    item->SetBounds(l, t, r, b);
    item->SetDrawTool(tool);
    return item;
}

TEST(DrawToolTable, OrdinalsAndOwnTextKindsAreFixed)
{
    struct Case {
        TDrawTool tool;
        int ordinal;
        bool ownText;
    };
    // Only some kinds are listed, so ordinals 3, 4 and 11 to 20 are not checked here. Each listed
    // ordinal must map back to the same kind through drawToolFromOrdinal.
    const Case cases[] = {
        {TDrawTool::dtNone, 0, false},   {TDrawTool::dtSelect, 1, false}, {TDrawTool::dt11, 2, false},
        {TDrawTool::dt14, 5, true},      {TDrawTool::dt15, 6, true},      {TDrawTool::dt16, 7, false},
        {TDrawTool::dt17, 8, true},      {TDrawTool::dt18, 9, false},     {TDrawTool::dt21, 10, true},
        {TDrawTool::dt35, 21, false},    {TDrawTool::dt41, 22, true},     {TDrawTool::dt42, 23, true},
        {TDrawTool::dt43, 24, false},    {TDrawTool::dt44, 25, true},     {TDrawTool::dt45, 26, true},
        {TDrawTool::dt46, 27, false},    {TDrawTool::dtText, 28, true},   {TDrawTool::dtNumber, 29, true},
        {TDrawTool::dtLeft, 30, false},  {TDrawTool::dtRight, 31, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(drawToolInfo(c.tool).name);
        EXPECT_EQ(toOrdinal(c.tool), c.ordinal);
        EXPECT_EQ(drawToolInfo(c.tool).drawsOwnText(), c.ownText);
        TDrawTool back{};
        // ASSERT stops the case, because a failed lookup would leave back meaningless for the next
        // comparison.
        ASSERT_TRUE(drawToolFromOrdinal(c.ordinal, back));
        EXPECT_EQ(back, c.tool);
    }
    TDrawTool t = TDrawTool::dt11;
    // Ordinals 32 and -1 are rejected, and the check below shows the out parameter keeps its
    // earlier value dt11.
    EXPECT_FALSE(drawToolFromOrdinal(32, t));
    EXPECT_FALSE(drawToolFromOrdinal(-1, t));
    EXPECT_EQ(t, TDrawTool::dt11);
    // Hints are shown as they are, including the three kinds that share "둠표".
    EXPECT_STREQ(drawToolInfo(TDrawTool::dt42).hint, "부호지움표: 잘못 직은 문장부호를 서로 바꿀때");
    EXPECT_STREQ(drawToolInfo(TDrawTool::dtRight).hint, "둠표");
    // A kind without a hint yields a null pointer rather than an empty string, so this compares
    // against nullptr instead of using STREQ.
    EXPECT_EQ(drawToolInfo(TDrawTool::dt13).hint, nullptr);
}

TEST(BoardItem, SettersRedrawOnlyOnARealChange)
{
    struct Case {
        const char *name;
        std::function<void(TBoardItem &)> sameValue;
        std::function<void(TBoardItem &)> newValue;
    };
    // Each sameValue call repeats what the setup below leaves in the item: bounds 10,20,30,40,
    // dt14, the text and "-2". For the font fields it repeats size 0, a null name and colour 0,
    // which a new item must already hold, since zero redraws are expected.
    const Case cases[] = {
        {"Left", [](TBoardItem &i) { i.SetLeft(10); }, [](TBoardItem &i) { i.SetLeft(11); }},
        {"Top", [](TBoardItem &i) { i.SetTop(20); }, [](TBoardItem &i) { i.SetTop(-20); }},
        {"Right", [](TBoardItem &i) { i.SetRight(30); }, [](TBoardItem &i) { i.SetRight(0); }},
        {"Bottom", [](TBoardItem &i) { i.SetBottom(40); }, [](TBoardItem &i) { i.SetBottom(41); }},
        {"FontSize", [](TBoardItem &i) { i.SetFontSize(0); }, [](TBoardItem &i) { i.SetFontSize(9); }},
        {"FontName", [](TBoardItem &i) { i.SetFontName(QString()); },
         [](TBoardItem &i) { i.SetFontName(QStringLiteral("굴림")); }},
        {"FontColor", [](TBoardItem &i) { i.SetFontColor(0); }, [](TBoardItem &i) { i.SetFontColor(255); }},
        {"Text", [](TBoardItem &i) { i.SetText(QString::fromUtf8("고침")); },
         [](TBoardItem &i) { i.SetText(QStringLiteral("x")); }},
        {"DrawTool", [](TBoardItem &i) { i.SetDrawTool(TDrawTool::dt14); },
         [](TBoardItem &i) { i.SetDrawTool(TDrawTool::dt16); }},
        {"ReportPoint", [](TBoardItem &i) { i.SetReportPoint(QStringLiteral("-2")); },
         [](TBoardItem &i) { i.SetReportPoint(QStringLiteral("-3")); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoardLink board;
        auto item = makeItem(10, 20, 30, 40, TDrawTool::dt14);
        item->SetText(QString::fromUtf8("고침"));
        item->SetReportPoint(QStringLiteral("-2"));
        board.list.Add(std::move(item));
        TBoardItem &it = *board.list.Item(0);
        // Reset after Add, so a redraw caused by adding is not counted against the setter.
        board.redraws = 0;
        c.sameValue(it);
        EXPECT_EQ(board.redraws, 0);
        c.newValue(it);
        EXPECT_EQ(board.redraws, 1);
        // Number and Key are plain members.
        it.Number = 7;
        it.Key = 99;
        EXPECT_EQ(board.redraws, 1);
    }
}

TEST(BoardItem, SetBoundsIsOneRedrawEvenWithoutAChange)
{
    FakeBoardLink board;
    board.list.Add(makeItem(1, 2, 3, 4));
    TBoardItem &it = *board.list.Item(0);
    board.redraws = 0;
    // Unlike the single-edge setters, SetBounds redraws even when all four values are unchanged.
    it.SetBounds(1, 2, 3, 4);
    EXPECT_EQ(board.redraws, 1);
    it.SetBounds(5, 6, -7, -8);
    EXPECT_EQ(board.redraws, 2);
    // SetBounds leaves no update bracket open, which is why both of its redraws reached the link.
    EXPECT_EQ(board.list.UpdateCount(), 0);
    EXPECT_EQ((std::array{it.Left(), it.Top(), it.Right(), it.Bottom()}), (std::array{5, 6, -7, -8}));

    // Off the board it just takes the values.
    TBoardItem loose;
    // With no board there is nothing to redraw, and the values are still stored as given.
    loose.SetBounds(9, 8, 7, 6);
    EXPECT_EQ((std::array{loose.Left(), loose.Top(), loose.Right(), loose.Bottom()}), (std::array{9, 8, 7, 6}));
    EXPECT_EQ(loose.Board(), nullptr);
}

TEST(BoardItem, PtInItemIncludesEdgesOfTheNormalisedRectangle)
{
    struct Case {
        int l, t, r, b;
        QPoint p;
        bool hit;
    };
    // PtInItem normalises the corners first, so 50,40,10,10 covers x 10..50 and y 10..40 like
    // 10,10,50,40. Edges are inclusive: (50,40) hits and (51,25) misses. For -20,5,-40,-5 the span
    // is x -40..-20 and y -5..5, so (-30,0) hits. A zero-size item hits its own single point.
    const Case cases[] = {
        {10, 10, 50, 40, {10, 10}, true},  {10, 10, 50, 40, {50, 40}, true},
        {10, 10, 50, 40, {50, 10}, true},  {10, 10, 50, 40, {10, 40}, true},
        {10, 10, 50, 40, {30, 25}, true},  {10, 10, 50, 40, {51, 25}, false},
        {10, 10, 50, 40, {30, 9}, false},  {10, 10, 50, 40, {9, 41}, false},
        // Left beyond Right and Top beyond Bottom after a resize past the opposite grip.
        {50, 40, 10, 10, {30, 25}, true},  {50, 40, 10, 10, {10, 10}, true},
        {50, 40, 10, 10, {50, 40}, true},  {50, 40, 10, 10, {5, 25}, false},
        {-20, 5, -40, -5, {-30, 0}, true}, {0, 0, 0, 0, {0, 0}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.l << ',' << c.t << ',' << c.r << ',' << c.b << " @ " << c.p.x()
                                          << ',' << c.p.y());
        auto item = makeItem(c.l, c.t, c.r, c.b);
        EXPECT_EQ(item->PtInItem(c.p), c.hit);
    }
}

TEST(BoardItems, AddByToolAppliesMinimumSizeAndKindDefaults)
{
    struct Case {
        TDrawTool tool;
        QPoint start, end;
        int l, t, r, b;
        const char *text;
    };
    // The start point stays the top-left corner. A width or height below 20, including a negative
    // drag, becomes 20, and text kinds then add 60 to the width. A 5x5 text drag gives 20+60=80
    // wide, so Right is 180. A 190-wide text drag gives 250, so Right is 260. A drag 19 wide
    // becomes 20. dt21 and dtNumber start with preset text.
    const Case cases[] = {
        {TDrawTool::dt16, {100, 50}, {105, 55}, 100, 50, 120, 70, ""},       // 5 x 5 drag
        {TDrawTool::dtText, {100, 50}, {105, 55}, 100, 50, 180, 70, ""},     // text: 80 wide
        {TDrawTool::dt16, {100, 50}, {60, 10}, 100, 50, 120, 70, ""},        // drag up and left
        {TDrawTool::dtText, {100, 50}, {60, 10}, 100, 50, 180, 70, ""},
        {TDrawTool::dt14, {10, 10}, {90, 40}, 10, 10, 90, 40, ""},           // big enough
        {TDrawTool::dt14, {10, 10}, {29, 30}, 10, 10, 30, 30, ""},           // 19 wide -> 20
        {TDrawTool::dtText, {10, 10}, {200, 60}, 10, 10, 260, 60, ""},       // text always +60
        {TDrawTool::dt21, {0, 0}, {40, 30}, 0, 0, 40, 30, "생"},
        {TDrawTool::dtNumber, {0, 0}, {1, 1}, 0, 0, 20, 20, "(1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(drawToolInfo(c.tool).name);
        FakeBoardLink board;
        // The returned pointer must be the item placed in the list, with no report point, Key 0
        // and its board set.
        TBoardItem *it = board.list.AddByTool(c.tool, c.start, c.end);
        ASSERT_EQ(board.list.Count(), 1);
        EXPECT_EQ(board.list.Item(0), it);
        EXPECT_EQ((std::array{it->Left(), it->Top(), it->Right(), it->Bottom()}), (std::array{c.l, c.t, c.r, c.b}));
        EXPECT_EQ(it->DrawTool(), c.tool);
        EXPECT_EQ(it->Text(), QString::fromUtf8(c.text));
        EXPECT_TRUE(it->ReportPoint().isEmpty());
        EXPECT_EQ(it->Key, 0);
        EXPECT_EQ(it->Board(), &board);
        EXPECT_EQ(board.log, QStringList{QStringLiteral("add")});
        EXPECT_EQ(board.newItemPaints, 1);
        // A depth of 0 means every SaveCanvas during the add was matched by a RestoreCanvas.
        EXPECT_EQ(board.saveDepth, 0);
    }
}

TEST(BoardItems, RunningNumbersGoOneAboveTheLargest)
{
    FakeBoardLink board;
    EXPECT_EQ(board.list.AddByTool(TDrawTool::dtNumber, {0, 0}, {0, 0})->Text(), QStringLiteral("(1)"));
    // Numbers 1, 3 and 2 in that order, and a mark in between.
    auto three = makeItem(0, 0, 10, 10, TDrawTool::dtNumber);
    three->Number = 3;
    board.list.Add(std::move(three));
    board.list.AddByTool(TDrawTool::dt16, {0, 0}, {0, 0});
    auto two = makeItem(0, 0, 10, 10, TDrawTool::dtNumber);
    two->Number = 2;
    board.list.Add(std::move(two));
    // The largest Number among marks 1, 3 and 2 is 3, so the next is 4 regardless of order. The
    // dt16 mark between them does not count.
    TBoardItem *next = board.list.AddByTool(TDrawTool::dtNumber, {5, 5}, {5, 5});
    EXPECT_EQ(next->Number, 4);
    EXPECT_EQ(next->Text(), QStringLiteral("(4)"));
    // Index 2 is the dt16 mark, which AddByTool gave no running number.
    EXPECT_EQ(board.list.Item(2)->Number, 0);

}

TEST(BoardItems, RunningNumbersFollowTheNumbersTheMarksShow)
{
    // A page put back on the board holds its number marks with Number 0: the next number is
    // read back from what the marks show, so numbers never repeat on a page.
    struct Case {
        QList<std::pair<TDrawTool, const char *>> marks; // kind and text of the marks on the page
        const char *next;
    } cases[] = {
        {{{TDrawTool::dtNumber, "(4)"}}, "(5)"},
        {{{TDrawTool::dtNumber, "(2)"}, {TDrawTool::dtNumber, "(9)"}, {TDrawTool::dtNumber, "(3)"}}, "(10)"},
        {{{TDrawTool::dtNumber, "(12) 띄어 쓰세요"}}, "(13)"}, // edited by the teacher
        {{{TDrawTool::dtNumber, " 7"}}, "(8)"},
        {{{TDrawTool::dtNumber, "(1)\r\n(6)\r\n"}}, "(2)"},  // the number it starts with
        {{{TDrawTool::dtNumber, ""}}, "(2)"},                  // shown as "(1)"
        {{{TDrawTool::dtNumber, "가나"}}, "(1)"},
        {{{TDrawTool::dtText, "(8)"}}, "(1)"},                 // only number marks count
        {{{TDrawTool::dtNumber, "(2147483647)"}}, "(2147483647)"},
        {{{TDrawTool::dtNumber, "(99999999999999)"}}, "(2147483647)"},
    };
    for (const Case &c : cases) {
        FakeBoardLink reloaded;
        for (const auto &[kind, text] : c.marks) {
            auto restored = makeItem(0, 0, 10, 10, kind);
            restored->SetText(QString::fromUtf8(text));
            reloaded.list.Add(std::move(restored));
        }
        // fromLatin1 works here because every expected result is ASCII. The message prints the
        // first mark's text to identify the case.
        EXPECT_EQ(reloaded.list.AddByTool(TDrawTool::dtNumber, {0, 0}, {0, 0})->Text(), QString::fromLatin1(c.next))
            << c.marks.first().second;
    }
}

TEST(BoardItems, AddRestoresTheCanvasWhenTheHandlerFails)
{
    FakeBoardLink board;
    board.onAdd = [](TBoardItem *) { throw MaruError(QStringLiteral("handler failed")); };
    // The add hook throws after the item is already in the list. The item stays (count 1), but the
    // canvas save is still undone.
    EXPECT_THROW(board.list.AddByTool(TDrawTool::dt11, {0, 0}, {30, 30}), MaruError);
    EXPECT_EQ(board.saveDepth, 0);
    EXPECT_EQ(board.list.Count(), 1);
}

TEST(BoardItems, DeleteAndClearAskFirst)
{
    struct Case {
        const char *name;
        bool allow;
        std::function<void(TBoardItems &)> act;
        int countAfter;
        const char *question;
    };
    // Both operations ask their hook exactly once. On a veto nothing else happens: the selection,
    // grips and redraw count stay untouched. On approval the selection becomes -1, grips are
    // hidden once and there is a single redraw.
    const Case cases[] = {
        {"delete allowed", true, [](TBoardItems &l) { l.Delete(1); }, 2, "delete?"},
        {"delete vetoed", false, [](TBoardItems &l) { l.Delete(1); }, 3, "delete?"},
        {"clear allowed", true, [](TBoardItems &l) { l.Clear(); }, 0, "clear?"},
        {"clear vetoed", false, [](TBoardItems &l) { l.Clear(); }, 3, "clear?"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeBoardLink board;
        for (int i = 0; i < 3; ++i)
            board.list.Add(makeItem(i, i, 10 + i, 10 + i));
        TBoardItem *first = board.list.Item(0);
        TBoardItem *last = board.list.Item(2);
        board.selected = 1;
        board.redraws = board.grapsHidden = 0;
        board.log.clear();
        board.allowDelete = board.allowClear = c.allow;
        c.act(board.list);
        EXPECT_EQ(board.log, QStringList{QString::fromLatin1(c.question)});
        EXPECT_EQ(board.list.Count(), c.countAfter);
        EXPECT_EQ(board.selected, c.allow ? -1 : 1);
        EXPECT_EQ(board.grapsHidden, c.allow ? 1 : 0);
        EXPECT_EQ(board.redraws, c.allow ? 1 : 0);
        // Deleting index 1 keeps the order of the rest, so the first and last items become indexes
        // 0 and 1.
        if (c.countAfter > 0) {
            EXPECT_EQ(board.list.Item(0), first);
            EXPECT_EQ(board.list.Item(c.countAfter - 1), last);
        }
    }
}

TEST(BoardItems, IndexErrorsLeaveTheListAlone)
{
    FakeBoardLink board;
    board.list.Add(makeItem(0, 0, 10, 10));
    for (int bad : {-1, 1, 100}) {
        SCOPED_TRACE(bad);
        // Indexes -1, 1 and 100 are all outside a one-item list. Delete checks the index before
        // asking, so the delete hook is never logged.
        EXPECT_THROW(board.list.Item(bad), MaruError);
        EXPECT_THROW(board.list.Delete(bad), MaruError);
        EXPECT_EQ(board.list.Count(), 1);
    }
    EXPECT_FALSE(board.log.contains(QStringLiteral("delete?")));
}

TEST(BoardItems, UpdateCountNeverDropsBelowZero)
{
    FakeBoardLink board;
    // An EndUpdate at zero stays at zero. Nested Begins count up, and extra Ends clamp at zero, so
    // a later Begin counts from 0 to 1 again.
    board.list.EndUpdate();
    EXPECT_EQ(board.list.UpdateCount(), 0);
    board.list.BeginUpdate();
    board.list.BeginUpdate();
    board.list.EndUpdate();
    EXPECT_EQ(board.list.UpdateCount(), 1);
    board.list.EndUpdate();
    board.list.EndUpdate();
    board.list.EndUpdate();
    EXPECT_EQ(board.list.UpdateCount(), 0);
    board.list.BeginUpdate();
    EXPECT_EQ(board.list.UpdateCount(), 1);
}

} // namespace
