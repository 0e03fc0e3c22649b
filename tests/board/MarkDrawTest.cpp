#include "board/GdiDraw.h"
#include "board/TBoardItem.h"
#include "TestSupport.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <vector>

namespace {

using testsupport::isRed;

// Draws items on a white page and looks at its pixels. A 2-wide pen on a line through
// the point (x, y) covers the pixels x-1..x and y-1..y around it.
class MarkPage {
public:
    MarkPage() : img(240, 200, QImage::Format_RGB32) { img.fill(Qt::white); }

    TBoardItem &add(TDrawTool tool, int l, int t, int r, int b, const QString &text = {},
                    const QString &report = {})
    {
        auto item = std::make_unique<TBoardItem>();
        item->SetBounds(l, t, r, b);
        item->SetDrawTool(tool);
        item->SetText(text);
        item->SetReportPoint(report);
        items.push_back(std::move(item));
        return *items.back();
    }
    void draw()
    {
        QPainter p(&img);
        for (auto &i : items)
            i->Draw(p);
    }
    bool redAt(QPoint pt) const
    {
        for (int y = pt.y() - 1; y <= pt.y(); ++y)
            for (int x = pt.x() - 1; x <= pt.x(); ++x)
                if (img.valid(x, y) && isRed(img.pixel(x, y)))
                    return true;
        return false;
    }
    bool clearAround(QPoint pt, int radius = 2) const
    {
        for (int y = pt.y() - radius; y <= pt.y() + radius; ++y)
            for (int x = pt.x() - radius; x <= pt.x() + radius; ++x)
                if (img.valid(x, y) && img.pixel(x, y) != qRgb(255, 255, 255))
                    return false;
        return true;
    }
    // Any ink (text is antialiased) inside the rectangle.
    bool inkIn(const QRect &r) const
    {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (img.valid(x, y) && img.pixel(x, y) != qRgb(255, 255, 255))
                    return true;
        return false;
    }
    void save(const QString &name) const { img.save(QStringLiteral("/tmp/") + name + QStringLiteral(".png")); }

    QImage img;
    std::vector<std::unique_ptr<TBoardItem>> items;
};

// Box (40, 40, 120, 100): W 80, H 60, cx 80, cy 70, q1 60, q3 100, ya 55, yb 85.
struct FigureCase {
    TDrawTool tool;
    std::vector<QPoint> red;
    std::vector<QPoint> clear;
};

TEST(MarkDrawing, FiguresFollowTheirGeometry)
{
    const FigureCase cases[] = {
        {TDrawTool::dtNone, {}, {{40, 40}, {80, 70}, {120, 100}}},
        {TDrawTool::dtSelect, {}, {{40, 40}, {80, 70}, {120, 100}}},
        {TDrawTool::dt11, {{60, 70}, {100, 70}, {80, 100}}, {{80, 50}, {50, 95}, {110, 95}}},
        {TDrawTool::dt12, {{70, 70}, {90, 70}, {45, 48}, {115, 52}}, {{45, 70}, {80, 60}, {80, 44}, {110, 90}}},
        {TDrawTool::dt13, {{70, 70}, {45, 48}, {115, 52}}, {{90, 70}, {45, 70}, {80, 60}}},
        {TDrawTool::dt14, {{80, 70}, {42, 67}, {118, 67}}, {{80, 80}, {80, 60}, {44, 62}}},
        {TDrawTool::dt15, {{60, 70}, {100, 70}, {80, 41}}, {{80, 90}, {45, 45}, {115, 45}}},
        {TDrawTool::dt16, {{80, 68}, {80, 72}, {41, 68}}, {{80, 60}, {80, 80}}},
        {TDrawTool::dt17, {{60, 97}, {100, 97}, {80, 100}, {41, 95}}, {{60, 90}, {80, 60}}},
        {TDrawTool::dt21, {{40, 70}, {119, 70}, {80, 40}, {80, 99}}, {{60, 50}, {80, 70}, {95, 85}}},
        // The arch: the part of the ellipse above the rays to (R, T + 15) and (L, T + 15).
        {TDrawTool::dt22, {{80, 40}, {60, 43}}, {{80, 100}, {45, 85}, {115, 85}}},
        {TDrawTool::dt23, {{78, 45}, {82, 45}, {60, 48}}, {{80, 100}, {80, 60}}},
        // Lower half of the left ellipse, upper half of the right one.
        {TDrawTool::dt24, {{60, 100}, {100, 40}}, {{60, 40}, {100, 100}}},
        {TDrawTool::dt25, {{120, 47}, {80, 55}, {40, 70}, {80, 85}, {120, 92}}, {{80, 70}, {40, 45}, {40, 95}}},
        {TDrawTool::dt26, {{40, 47}, {80, 55}, {120, 70}, {80, 85}, {40, 92}}, {{120, 45}, {80, 70}, {120, 95}}},
        // Ring (40, 48, 100, 100), stem at x 70, line at the top, arrowhead at x 116.
        {TDrawTool::dt27, {{70, 44}, {90, 40}, {116, 44}, {40, 74}, {118, 46}}, {{70, 74}, {110, 80}}},
        {TDrawTool::dt31, {{60, 100}, {80, 70}, {100, 40}}, {{60, 40}, {100, 100}}},
        {TDrawTool::dt32, {{45, 100}, {40, 85}, {80, 70}, {120, 57}, {113, 44}}, {{80, 90}, {80, 50}, {60, 100}}},
        {TDrawTool::dt33, {{80, 55}, {80, 85}, {119, 70}}, {{60, 70}, {110, 45}, {110, 95}}},
        // From the ray to (L + 10, T) counter-clockwise to the ray to (L + 10, B): the left part.
        {TDrawTool::dt34, {{40, 70}}, {{119, 70}, {80, 40}, {80, 99}}},
        {TDrawTool::dt35, {{80, 40}, {120, 55}, {80, 70}, {40, 85}, {80, 100}}, {{40, 55}, {120, 85}}},
        {TDrawTool::dt41, {{40, 70}, {119, 70}, {80, 40}, {80, 99}}, {{60, 60}, {80, 70}}},
        {TDrawTool::dt42, {{60, 55}, {100, 55}, {80, 96}, {80, 100}}, {{80, 50}, {80, 85}}},
        {TDrawTool::dt46, {{80, 40}, {41, 40}}, {{80, 50}, {80, 100}}},
        {TDrawTool::dtLeft, {{40, 70}, {50, 51}}, {{119, 70}, {110, 92}}},
        {TDrawTool::dtRight, {{119, 70}, {110, 51}}, {{40, 70}, {50, 92}}},
    };
    for (const FigureCase &c : cases) {
        SCOPED_TRACE(drawToolInfo(c.tool).name);
        MarkPage page;
        page.add(c.tool, 40, 40, 120, 100);
        page.draw();
        for (QPoint p : c.red)
            EXPECT_TRUE(page.redAt(p)) << "no red at " << p.x() << ',' << p.y();
        for (QPoint p : c.clear)
            EXPECT_TRUE(page.clearAround(p)) << "ink near " << p.x() << ',' << p.y();
    }
}

TEST(MarkDrawing, BoxShapesAreEndExclusive)
{
    // A rectangle (L, T, R, B) paints up to R - 1 and B - 1, never column R or row B.
    MarkPage page;
    page.add(TDrawTool::dt41, 40, 40, 120, 100);
    page.draw();
    for (int y = 45; y < 95; y += 7) {
        EXPECT_TRUE(isRed(page.img.pixel(119, y)));
        EXPECT_EQ(page.img.pixel(120, y), qRgb(255, 255, 255));
    }
    for (int x = 45; x < 115; x += 7) {
        EXPECT_TRUE(isRed(page.img.pixel(x, 99)));
        EXPECT_EQ(page.img.pixel(x, 100), qRgb(255, 255, 255));
    }
}

TEST(MarkDrawing, SawtoothTeethStandOnTheBottomEdge)
{
    // A 20-wide dt43 has three teeth, at L, L + 8 and L + 16, the last 4 pixels past R.
    MarkPage page;
    page.add(TDrawTool::dt43, 40, 40, 60, 60);
    page.draw();
    for (QPoint apex : {QPoint(44, 56), QPoint(52, 56), QPoint(60, 56)})
        EXPECT_TRUE(page.redAt(apex)) << apex.x();
    EXPECT_TRUE(page.redAt({62, 58}));    // the third tooth's way down, past R
    EXPECT_TRUE(page.clearAround({68, 56}, 1)); // no fourth tooth
    EXPECT_TRUE(page.clearAround({50, 47}));
}

TEST(MarkDrawing, SignKindsShowABoldSignThenTeeth)
{
    for (TDrawTool tool : {TDrawTool::dt44, TDrawTool::dt45}) {
        SCOPED_TRACE(drawToolInfo(tool).name);
        MarkPage page;
        TBoardItem &wide = page.add(tool, 20, 20, 140, 50, QStringLiteral("anything"));
        TBoardItem &narrow = page.add(tool, 20, 120, 25, 150);
        page.draw();
        const QString sign = tool == TDrawTool::dt44 ? QStringLiteral("?") : QString::fromUtf8("◎");
        EXPECT_EQ(wide.Text(), sign);
        EXPECT_EQ(narrow.Text(), sign);

        QFont bold = gdi::font(QStringLiteral("굴림체"), 16, true);
        const int signWidth = QFontMetrics(bold).horizontalAdvance(sign);
        ASSERT_GT(signWidth, 5);
        // Teeth from L + width of the sign to R.
        const int x0 = 20 + signWidth;
        EXPECT_TRUE(page.redAt({x0 + 4, 46}));
        EXPECT_TRUE(page.redAt({x0 + 4 + 8 * 8, 46}));
        EXPECT_TRUE(page.clearAround({x0 - 6, 48}, 1));
        EXPECT_TRUE(page.inkIn(QRect(20, 20, signWidth, 20))); // the sign
        // Narrower than the sign: no teeth along its bottom.
        EXPECT_FALSE(page.inkIn(QRect(18, 144, 40, 8)));
    }
}

TEST(MarkDrawing, CurlKeepsItsFortyPixelHeight)
{
    // dt18 in a box 20 high: the curl still reaches T + 40, below the item's bottom.
    MarkPage page;
    page.add(TDrawTool::dt18, 40, 40, 120, 60);
    page.draw();
    EXPECT_TRUE(page.redAt({80, 79}));  // lowest point of the first loop
    EXPECT_TRUE(page.redAt({70, 70}));  // its left side
    EXPECT_TRUE(page.redAt({89, 70}));  // its rightmost point, where it starts
    // The top loop (cx + 10, T, cx + 30, T + 20) starts at its rightmost point.
    EXPECT_TRUE(page.redAt({110, 50}));
    EXPECT_TRUE(page.redAt({100, 41}));

    MarkPage tall;
    tall.add(TDrawTool::dt18, 40, 40, 120, 110);
    tall.draw();
    EXPECT_TRUE(tall.redAt({40, 95}));   // the ellipse (L, T + 40, R, B)
    EXPECT_TRUE(tall.redAt({80, 109}));
    EXPECT_TRUE(tall.clearAround({60, 95}));
    // Each loop is three quarters: the lower right quarter of the first is open.
    EXPECT_TRUE(tall.clearAround({86, 76}, 1));
    EXPECT_TRUE(tall.redAt({73, 76}));
}

TEST(MarkDrawing, MirroredItemsAreDrawnFromTheirRawValues)
{
    // Left beyond Right: the figure comes out mirrored, the texts are clipped away.
    MarkPage page;
    TBoardItem &it = page.add(TDrawTool::dt31, 120, 40, 40, 100, QString::fromUtf8("고침"), QStringLiteral("-2"));
    page.draw();
    // path (L, B) -> (cx, B) -> (cx, T) -> (R, T) with L = 120, R = 40: low on the right.
    EXPECT_TRUE(page.redAt({100, 100}));
    EXPECT_TRUE(page.redAt({60, 40}));
    EXPECT_TRUE(page.clearAround({60, 100}));
    EXPECT_TRUE(page.clearAround({100, 40}));
    EXPECT_FALSE(page.inkIn(QRect(30, 20, 100, 18)));
    EXPECT_FALSE(page.inkIn(QRect(85, 42, 40, 50)));
    EXPECT_EQ(it.Text(), QString::fromUtf8("고침"));
}

TEST(MarkDrawing, TextsGoWhereTheirKindPutsThem)
{
    struct Case {
        const char *name;
        TDrawTool tool;
        const char *text;
        QRect inkExpected;
        QRect noInk;
    };
    // Box (40, 40, 160, 100); the 13-pixel font makes one line about 15 high.
    const Case cases[] = {
        {"dt14 top centre", TDrawTool::dt14, "가", {92, 40, 16, 15}, {42, 40, 40, 15}},
        {"dt17 top centre", TDrawTool::dt17, "가", {92, 40, 16, 15}, {120, 40, 38, 15}},
        {"dt16 top centre", TDrawTool::dt16, "가", {92, 40, 16, 15}, {42, 40, 40, 15}},
        {"dt21 middle", TDrawTool::dt21, "가", {92, 62, 16, 16}, {92, 41, 16, 12}},
        {"dt41 middle", TDrawTool::dt41, "가", {92, 62, 16, 16}, {92, 42, 16, 12}},
        {"dt42 top one line", TDrawTool::dt42, "가\n나", {80, 40, 40, 15}, {80, 56, 40, 10}},
        // dt15: only the first of two lines, on the bottom line inside the caret.
        {"dt15 bottom", TDrawTool::dt15, "가\n나", {92, 86, 16, 14}, {85, 40, 30, 40}},
        {"dtText top left", TDrawTool::dtText, "가", {40, 40, 14, 15}, {90, 40, 60, 15}},
        {"dtText lines", TDrawTool::dtText, "가\n나", {40, 56, 14, 15}, {90, 56, 60, 15}},
        {"dtNumber top left", TDrawTool::dtNumber, "(3)", {40, 40, 24, 15}, {90, 40, 60, 15}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MarkPage page;
        page.add(c.tool, 40, 40, 160, 100, QString::fromUtf8(c.text));
        // Only the text is compared: draw the same box with a blank text and subtract.
        MarkPage bare;
        bare.add(c.tool, 40, 40, 160, 100, QStringLiteral(" "));
        page.draw();
        bare.draw();
        QImage diff(page.img.size(), QImage::Format_RGB32);
        diff.fill(Qt::white);
        for (int y = 0; y < diff.height(); ++y)
            for (int x = 0; x < diff.width(); ++x)
                if (page.img.pixel(x, y) != bare.img.pixel(x, y))
                    diff.setPixel(x, y, qRgb(0, 0, 0));
        MarkPage d;
        d.img = diff;
        EXPECT_TRUE(d.inkIn(c.inkExpected));
        EXPECT_FALSE(d.inkIn(c.noInk));
        // Text never leaves the text rectangle.
        EXPECT_FALSE(d.inkIn(QRect(0, 0, 240, 40)));
        EXPECT_FALSE(d.inkIn(QRect(0, 100, 240, 100)));
    }
}

TEST(MarkDrawing, ReportPointSitsAtTheTopLeftCorner)
{
    MarkPage page;
    page.add(TDrawTool::dt14, 40, 40, 160, 100, {}, QStringLiteral("-2"));
    page.add(TDrawTool::dt15, 40, 120, 160, 180, QStringLiteral("."), QStringLiteral("-2"));
    page.draw();
    EXPECT_TRUE(page.inkIn(QRect(40, 40, 16, 15)));
    EXPECT_FALSE(page.inkIn(QRect(60, 40, 90, 15)));
    // dt15 moved its text rectangle down one line above the bottom: the point goes with it.
    EXPECT_FALSE(page.inkIn(QRect(40, 122, 14, 20)));
    EXPECT_TRUE(page.inkIn(QRect(40, 166, 16, 14)));
}

TEST(MarkDrawing, DefaultTextsAreStoredOnFirstDraw)
{
    MarkPage page;
    TBoardItem &text = page.add(TDrawTool::dtText, 10, 10, 100, 40);
    TBoardItem &number = page.add(TDrawTool::dtNumber, 10, 50, 60, 70);
    TBoardItem &kept = page.add(TDrawTool::dtNumber, 10, 80, 60, 100, QStringLiteral("(7)"));
    page.draw();
    EXPECT_EQ(text.Text(), QStringLiteral("input Text"));
    EXPECT_EQ(number.Text(), QStringLiteral("(1)"));
    EXPECT_EQ(kept.Text(), QStringLiteral("(7)"));
    text.SetText(QString());
    page.draw();
    EXPECT_EQ(text.Text(), QStringLiteral("input Text"));
}

TEST(MarkDrawing, CanvasKeepsTheFontOfTheItemDrawnLast)
{
    QImage img(100, 100, QImage::Format_RGB32);
    QPainter p(&img);
    TBoardItem sign;
    sign.SetBounds(0, 0, 60, 30);
    sign.SetDrawTool(TDrawTool::dt44);
    sign.Draw(p);
    EXPECT_TRUE(p.font().bold());
    EXPECT_EQ(p.font().pixelSize(), 21);
    TBoardItem text;
    text.SetBounds(0, 40, 60, 60);
    text.SetDrawTool(TDrawTool::dtText);
    text.Draw(p);
    EXPECT_FALSE(p.font().bold());
    EXPECT_EQ(p.font().pixelSize(), 13);
    EXPECT_EQ(p.pen().width(), 2);
    EXPECT_EQ(p.pen().color(), QColor(255, 0, 0));
    EXPECT_EQ(p.brush().style(), Qt::NoBrush);
}

TEST(MarkDrawing, ArcAnglesFollowTheRaysToTheirPoints)
{
    struct Case {
        int x1, y1, x2, y2;
        QPoint a, b;
        double start, span;
    };
    const Case cases[] = {
        {0, 0, 100, 100, {100, 50}, {0, 50}, 0, 180},   // upper half
        {0, 0, 100, 100, {0, 50}, {100, 50}, 180, 180}, // lower half
        {0, 0, 100, 100, {50, 0}, {50, 100}, 90, 180},  // left half
        {0, 0, 100, 100, {50, 100}, {50, 0}, 270, 180}, // right half
        {0, 0, 100, 100, {100, 0}, {100, 0}, 45, 360},  // same ray: the whole ellipse
        // On a wide ellipse the ray to the box corner meets it at parameter 45 degrees.
        {0, 0, 200, 100, {200, 0}, {0, 50}, 45, 135},
        // Points far outside the box only give directions.
        {0, 0, 100, 100, {1000, 50}, {50, -1000}, 0, 90},
    };
    for (const Case &c : cases) {
        const gdi::ArcAngles got = gdi::arcAngles(c.x1, c.y1, c.x2, c.y2, c.a, c.b);
        EXPECT_NEAR(got.start, c.start, 1e-9);
        EXPECT_NEAR(got.span, c.span, 1e-9);
    }
}

TEST(MarkDrawing, HugeStoredCoordinatesDrawWithoutStalling)
{
    // Rectangles from a damaged record: drawing must finish and stay on the page.
    const int big = 2147483647, small = -2147483647 - 1;
    for (int k = 0; k < kDrawToolCount; ++k) {
        TDrawTool tool{};
        ASSERT_TRUE(drawToolFromOrdinal(k, tool));
        SCOPED_TRACE(drawToolInfo(tool).name);
        MarkPage page;
        page.add(tool, small, small, big, big, QStringLiteral("x"), QStringLiteral("-1"));
        page.add(tool, big, 10, small, 20);
        page.add(tool, 10, big - 5, 30, big);
        page.draw();
    }
}

} // namespace
