// Pixel probes on manuscript page pictures: the margin counts, the boxes with their strip,
// the frame that opens under every 30th row and the last row, the placing of texts, and
// which rows a page shows.
#include "manuscript/ManuscriptCell.h"
#include "manuscript/TfrmTemp.h"
#include "TestSupport.h"

#include <QImage>
#include <QPainter>

namespace {

using namespace ManuscriptGeometry;

// 45 grid rows (two pages) with a few marks to find again.
QList<QStringList> fortyFiveRows()
{
    // Each row has 21 cells, with column c at index c − 1, so index 20 is the hanging column. At
    // 30 rows a page, rows 0 to 29 fall on page 1 and rows 30 to 44 on page 2.
    QList<QStringList> rows;
    for (int r = 0; r < 45; ++r) {
        QStringList cells;
        for (int c = 1; c <= 21; ++c)
            cells << QString();
        rows << cells;
    }
    // Cell (1,0) is found again at x = 50, y = 10 by the "text of (1,0)" probe.
    rows[0][0] = QStringLiteral("가");
    rows[2][0] = QStringLiteral(",");
    rows[2][2] = QStringLiteral(",,");
    rows[3][0] = QStringLiteral(".\r\n");  // stored line ends are not drawn
    // Cell (2,29) is drawn at x = 50 + 29 = 79 and y = 10 + 29 · 29 = 851, the last row of page 1.
    rows[29][1] = QStringLiteral("다");
    rows[30][0] = QStringLiteral("나");
    // Column 21 begins at x = 50 + 29 · 20 = 630, where the probe "hanging mark of row 30" looks.
    rows[30][20] = QStringLiteral("?");   // hanging column
    return rows;
}

// Requires exactly 200 in each channel, so a blended or antialiased grey line fails the Grey
// probes.
bool isGrey(QRgb c) { return qRed(c) == 200 && qGreen(c) == 200 && qBlue(c) == 200; }
// Masks off the alpha byte and requires all colour bits set.
bool isWhite(QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF; }
// Orange text, also where its edges are blended into white.
bool isOrange(QRgb c) { return qRed(c) >= 240 && qGreen(c) - qBlue(c) > 60; }
// Dark ink of a black text.
bool isInk(QRgb c) { return qRed(c) < 120 && qGreen(c) < 120 && qBlue(c) < 120; }

// Grey and White need every pixel of the region to match, the Inside kinds need more than 5
// matching pixels, and the No kinds need none.
enum class Expect { Grey, White, OrangeInside, NoOrange, InkInside, NoInk };

// Counts pixels of a kind in a region.
int count(const QImage &img, const QRect &region, bool (*pred)(QRgb))
{
    // QRect's bottom() and right() are inclusive, so the loops visit exactly width × height
    // pixels.
    int n = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (pred(img.pixel(x, y)))
                ++n;
    return n;
}

// Ink bounding box in a region.
QRect inkBox(const QImage &img, const QRect &region)
{
    // Starts from a null QRect, which the first 1 × 1 union replaces; the result stays empty when
    // the region holds no ink.
    QRect box;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (isInk(img.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

struct Probe {
    const char *what;
    int page;
    QRect region;   // in picture coordinates
    Expect expect;
};

// In the picture the grid starts at (10, 10): column c (1 … 21) begins at x = 50 + 29 (c − 1),
// the n-th row of the page at y = 10 + 29 n. Box outlines of a row lie on y = top and
// y = top + 25, the strip is y = top + 26 … top + 28.
const Probe kProbes[] = {
    {"margin count at row 0", 1, QRect(10, 10, 29, 29), Expect::OrangeInside},
    {"margin count at row 10", 1, QRect(10, 300, 29, 29), Expect::OrangeInside},
    {"no margin count at row 5", 1, QRect(10, 155, 29, 29), Expect::NoOrange},
    {"margin count 600 at row 30", 2, QRect(10, 10, 29, 29), Expect::OrangeInside},
    {"no margin count at row 35", 2, QRect(10, 155, 29, 29), Expect::NoOrange},
    {"box of (1,0): top-left corner one pixel into the margin", 1, QRect(49, 10, 1, 1), Expect::Grey},
    {"box of (1,0): left of the corner is blank", 1, QRect(48, 10, 1, 1), Expect::White},
    {"box of (1,0): top edge", 1, QRect(60, 10, 1, 1), Expect::Grey},
    {"box of (1,0): shared edge with (2,0)", 1, QRect(78, 20, 1, 1), Expect::Grey},
    {"box of (1,0): bottom edge 26 pixels down", 1, QRect(60, 35, 1, 1), Expect::Grey},
    {"box of (2,0): inside is white", 1, QRect(85, 15, 10, 10), Expect::White},
    {"strip under row 0", 1, QRect(55, 36, 570, 3), Expect::White},
    {"box of (20,0): right edge", 1, QRect(629, 20, 1, 1), Expect::Grey},
    {"hanging column has no box", 1, QRect(630, 10, 20, 29), Expect::White},
    {"frame bridges the strip under row 0 (left)", 1, QRect(49, 36, 1, 3), Expect::Grey},
    {"frame bridges the strip under row 0 (right)", 1, QRect(629, 36, 1, 3), Expect::Grey},
    {"frame closed under row 28 (left)", 1, QRect(49, 848, 1, 3), Expect::Grey},
    {"frame closed under row 28 (right)", 1, QRect(629, 848, 1, 3), Expect::Grey},
    {"frame open under row 29 (left)", 1, QRect(49, 877, 1, 3), Expect::White},
    {"frame open under row 29 (right)", 1, QRect(629, 877, 1, 3), Expect::White},
    {"frame open under the last row 44 (left)", 2, QRect(49, 442, 1, 3), Expect::White},
    {"frame closed under row 43 (left)", 2, QRect(49, 413, 1, 3), Expect::Grey},
    {"nothing below the last row", 2, QRect(0, 446, 650, 434), Expect::White},
    {"text of (1,0)", 1, QRect(50, 10, 28, 26), Expect::InkInside},
    {"page 1 shows row 29", 1, QRect(79, 851, 28, 26), Expect::InkInside},
    {"page 2 starts at row 30", 2, QRect(50, 10, 28, 26), Expect::InkInside},
    {"page 2 does not show row 29", 2, QRect(79, 10, 28, 26), Expect::NoInk},
    {"hanging mark of row 30", 2, QRect(630, 10, 20, 29), Expect::InkInside},
    {"strip under row 29 is blank", 1, QRect(49, 877, 581, 3), Expect::White},
    {"white band at the top", 1, QRect(0, 0, 650, 10), Expect::White},
    {"white band at the left", 1, QRect(0, 0, 10, 880), Expect::White},
};

// Both pages are rendered once for the whole suite and kept in function-local statics that every
// test reads.
class ManuscriptPage : public ::testing::Test {
protected:
    // Runs once before the first test of the suite; page1() and page2() are passed as the images
    // that RenderGridPage fills.
    static void SetUpTestSuite()
    {
        TfrmTemp renderer;
        const auto rows = fortyFiveRows();
        renderer.RenderGridPage(rows, page1(), 1);
        renderer.RenderGridPage(rows, page2(), 2);
    }
    static QImage &page1() { static QImage i; return i; }
    static QImage &page2() { static QImage i; return i; }
};

TEST_F(ManuscriptPage, PixelProbes)
{
    // Width 650 is the hanging column's left edge at 630 plus its 20 pixels, and height 880 is 10
    // + 30 rows · 29.
    ASSERT_EQ(page1().size(), QSize(650, 880));
    ASSERT_EQ(page2().size(), QSize(650, 880));
    for (const Probe &p : kProbes) {
        SCOPED_TRACE(p.what);
        const QImage &img = p.page == 1 ? page1() : page2();
        const QRect r = p.region;
        // For Grey and White, the match count must equal this full pixel count of the region.
        const int area = r.width() * r.height();
        switch (p.expect) {
        case Expect::Grey:
            EXPECT_EQ(count(img, r, isGrey), area);
            break;
        case Expect::White:
            EXPECT_EQ(count(img, r, isWhite), area);
            break;
        case Expect::OrangeInside:
            EXPECT_GT(count(img, r, isOrange), 5);
            break;
        case Expect::NoOrange:
            EXPECT_EQ(count(img, r, isOrange), 0);
            break;
        case Expect::InkInside:
            EXPECT_GT(count(img, r, isInk), 5);
            break;
        case Expect::NoInk:
            EXPECT_EQ(count(img, r, isInk), 0);
            break;
        }
    }
}

// A lone comma or period, even one followed by a stored line end, must sit within 9 pixels of its
// box's left edge. ",," must centre near 14, half the 28-pixel box, give or take 3.
TEST_F(ManuscriptPage, PunctuationAloneSitsLeftOtherTextsAreCentred)
{
    // Cell (1,2) holds ",", cell (3,2) holds ",,", cell (1,3) holds "." with a stored line end.
    const QRect comma(50, 68, 28, 26);
    const QRect twoCommas(108, 68, 28, 26);
    const QRect period(50, 97, 28, 26);
    const QRect a = inkBox(page1(), comma);
    const QRect b = inkBox(page1(), twoCommas);
    const QRect c = inkBox(page1(), period);
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    ASSERT_FALSE(c.isEmpty());
    EXPECT_LT(a.center().x() - comma.left(), 9);
    EXPECT_LT(c.center().x() - period.left(), 9);
    EXPECT_NEAR(b.center().x() - twoCommas.left(), 14, 3);
}

// Drawn from the origin without the picture's 10-pixel band, the frame's left and right lines lie
// at x = 39 and x = 619, and row r's strip starts at r · 29 + 26.
TEST(ManuscriptFrame, ShortGridOpensOnlyUnderItsLastRow)
{
    // A grid of 12 rows: closed under rows 0 … 10, open under row 11.
    QImage img(650, 400, QImage::Format_RGB32);
    QPainter painter(&img);
    // The cell callback returns an empty text everywhere, so only the lines and frame are drawn:
    // 12 rows from top row 0.
    PaintManuscriptGrid(painter, QFont(), [](int, int) { return QString(); }, 12, 0, img.size());
    painter.end();
    for (int row = 0; row < 12; ++row) {
        SCOPED_TRACE(row);
        const int stripTop = row * 29 + 26;
        const bool bridged = row != 11;
        for (int x : {39, 619}) {
            EXPECT_EQ(isGrey(img.pixel(x, stripTop)), bridged);
            EXPECT_EQ(isGrey(img.pixel(x, stripTop + 2)), bridged);
        }
    }
    // y = 12 · 29 + 5 = 353 would lie on the outline of a thirteenth row's boxes, so white there
    // shows that no row 12 was drawn.
    EXPECT_TRUE(isWhite(img.pixel(39, 12 * 29 + 5))); // no row 12
}

// Every 10th row is labelled with its row number times 20 cells, so 30 gives "600" and 100 gives
// "2000"; all other rows get an empty label.
TEST(ManuscriptGeometry, MarginLabelsCountTwentyCellsARow)
{
    const struct {
        int row;
        const char *label;
    } cases[] = {{0, "0"}, {10, "200"}, {20, "400"}, {30, "600"}, {35, ""}, {1, ""}, {100, "2000"}};
    for (const auto &c : cases)
        EXPECT_EQ(marginLabel(c.row), QString::fromLatin1(c.label)) << c.row;
}

} // namespace

// The fast way of drawing a grid (rows at once, lines filled) gives exactly the pixels of
// drawing every cell in turn with stroked lines, whatever the cells hold: texts that stay in
// their boxes, and texts that reach into the boxes after them, which only the cell-by-cell
// order covers up.
TEST(ManuscriptGridDrawing, FastestEqualsCellByCell)
{
    struct Case {
        const char *what;
        QList<std::pair<QPoint, QString>> cells; // (column, row) → text
    };
    // The 21 syllables fill row 0 with 20 cells, and the 21st goes to i = 20, which is QPoint(1,
    // 1).
    const QString syllables = QStringLiteral("어린왕자는작은별에서왔다그는장미를사랑했다");
    QList<std::pair<QPoint, QString>> written;
    for (int i = 0; i < syllables.size(); ++i)
        written.append({QPoint(1 + i % 20, i / 20), syllables.mid(i, 1)});
    const Case cases[] = {
        {"an empty grid", {}},
        {"syllables in their boxes", written},
        {"punctuation, pairs of letters and hanging marks",
         {{QPoint(1, 0), QStringLiteral(",")}, {QPoint(2, 0), QStringLiteral(".")}, {QPoint(3, 0), QStringLiteral("AB")},
          {QPoint(4, 0), QStringLiteral("12")}, {QPoint(20, 0), QStringLiteral("다")}, {QPoint(21, 0), QStringLiteral(".")},
          {QPoint(21, 1), QStringLiteral("다.")}, {QPoint(5, 2), QStringLiteral(".\r\n")}}},
        {"a text wider than its box, mid-row and in the last box",
         {{QPoint(5, 3), QStringLiteral("가나다라마바")}, {QPoint(6, 3), QStringLiteral("끝")},
          {QPoint(20, 4), QStringLiteral("WWWW")}, {QPoint(21, 4), QStringLiteral("?")}}},
        {"texts just wider than a box", {{QPoint(1, 5), QStringLiteral("가나")}, {QPoint(2, 5), QStringLiteral("MM")},
                                         {QPoint(3, 5), QStringLiteral("WW")}}},
        {"rows at the end of a page and of the grid",
         {{QPoint(1, 29), QStringLiteral("가")}, {QPoint(20, 29), QStringLiteral("나")}, {QPoint(1, 39), QStringLiteral("다")}}},
    };
    struct View {
        const char *what;
        int topRow;
        QPoint offset;
        qreal scale;
        QRect area;
    };
    // A null area means no clip; otherwise it is set as the painter's clip and also passed to
    // PaintManuscriptGrid.
    const View views[] = {
        {"from the top", 0, QPoint(0, 0), 1.0, QRect()},
        {"moved on the picture, rows 20 on", 20, QPoint(10, 7), 1.0, QRect()},
        {"part of the view", 0, QPoint(0, 0), 1.0, QRect(100, 60, 200, 100)},
        {"scaled, as for a printer's resolution", 0, QPoint(0, 0), 1.5, QRect()},
    };
    const QSize size(gridWidth() + 20, 12 * kCellSize);
    for (const Case &k : cases) {
        QHash<QPoint, QString> texts;
        for (const auto &[at, text] : k.cells)
            texts.insert(at, text);
        const auto cellText = [&](int column, int row) { return texts.value(QPoint(column, row)); };
        for (const View &v : views) {
            SCOPED_TRACE(std::string(k.what) + ", " + v.what);
            // With top row 0 and some text, only 12 rows are drawn, so the cells at rows 29 and 39
            // show only in the view starting at row 20 of the 40-row grid.
            const int rows = k.cells.isEmpty() || v.topRow > 0 ? 40 : 12;
            const auto draw = [&](GridDrawing drawing) {
                // Enlarges the picture by 20 pixels and by the view's scale, and fills it with
                // cyan so that pixels neither way paints still compare equal and stand apart from
                // white.
                QImage img((QSizeF(size + QSize(20, 20)) * v.scale).toSize(), QImage::Format_RGB32);
                img.fill(Qt::cyan);
                QPainter painter(&img);
                // The translation comes before the scale, so the offset is in unscaled picture
                // pixels.
                painter.translate(v.offset);
                painter.scale(v.scale, v.scale);
                if (!v.area.isNull())
                    painter.setClipRect(v.area);
                PaintManuscriptGrid(painter, QFont(), cellText, rows, v.topRow, size, v.area, drawing);
                return img;
            };
            const QImage fast = draw(GridDrawing::Fastest);
            const QImage reference = draw(GridDrawing::CellByCell);
            ASSERT_EQ(fast.size(), reference.size());
            int differing = 0;
            for (int y = 0; y < fast.height(); ++y)
                for (int x = 0; x < fast.width(); ++x)
                    differing += fast.pixel(x, y) != reference.pixel(x, y);
            // Any single pixel that differs between the two drawing ways fails the case.
            EXPECT_EQ(differing, 0);
        }
    }
}
