// The grid control repaints only the rows whose cells changed, and what it then shows is
// exactly what a whole repaint shows.
#include "manuscript/ManuscriptCell.h"
#include "manuscript/ManuscriptGrid.h"
#include "manuscript/ManuscriptGridView.h"
#include "TestSupport.h"

#include <QApplication>
#include <QPaintEvent>
#include <QScreen>

#include <functional>

namespace {

using namespace ManuscriptGeometry;

// Sums the pixels the paint events of a widget cover.
struct PaintedArea : QObject {
    qint64 pixels = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            for (const QRect &r : static_cast<QPaintEvent *>(e)->region())
                pixels += qint64(r.width()) * r.height();
        return false;
    }
};

class GridRepaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two paragraphs over the first rows; the rest of the 40 rows empty.
        const QString text = QStringLiteral("어린왕자는작은별에서왔다그는장미를사랑했다여우를만났다");
        for (int i = 0; i < text.size(); ++i)
            grid.setCell(1 + i % 20, i / 20, text.mid(i, 1));
        for (int c = 1; c <= 7; ++c)
            grid.setCell(c, 4, QStringLiteral("끝"));
        view.resize(gridWidth() + 20, 12 * kCellSize + 10);
        view.setGrid(&grid);
        view.show();
        settle();
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    // What the window shows now, as its backing store holds it.
    QImage shown() { return view.screen()->grabWindow(view.winId()).toImage(); }

    ManuscriptGrid grid{40};
    ManuscriptGridView view;
};

TEST_F(GridRepaint, WhatAChangeRepaintsEqualsAWholeRepaint)
{
    struct Case {
        const char *what;
        std::function<void(ManuscriptGrid &)> edit;
    };
    const Case cases[] = {
        {"a syllable typed after the text", [](ManuscriptGrid &g) { g.setCell(8, 4, QStringLiteral("다")); }},
        {"a cell inserted before all text", [](ManuscriptGrid &g) { g.insertCell(1, 0); }},
        {"and a syllable typed into it", [](ManuscriptGrid &g) { g.setCell(1, 0, QStringLiteral("새")); }},
        {"a cell inserted in the middle of a row", [](ManuscriptGrid &g) { g.insertCell(7, 1); }},
        {"a cell deleted before all text", [](ManuscriptGrid &g) { g.deleteCells(1, 0, 1); }},
        // Marks: hung where a row ends, taken back into the row by a delete.
        {"marks at the ends of rows",
         [](ManuscriptGrid &g) {
             g.setCell(20, 0, QStringLiteral("."));
             g.setCell(20, 1, QStringLiteral(","));
         }},
        {"an insert hangs the marks", [](ManuscriptGrid &g) { g.insertCell(2, 0); }},
        {"a delete takes them back", [](ManuscriptGrid &g) { g.deleteCells(2, 0, 1); }},
        {"a half-width text and a blank move too",
         [](ManuscriptGrid &g) {
             g.setCell(3, 2, QStringLiteral("ab"));
             g.setCell(4, 2, QStringLiteral(" "));
             g.insertCell(1, 2);
         }},
        {"cells deleted pull the text back", [](ManuscriptGrid &g) { g.deleteCells(3, 1, 2); }},
        {"a row split", [](ManuscriptGrid &g) { g.splitRow(5, 0); }},
        {"a mark in the hanging column", [](ManuscriptGrid &g) { g.setCell(21, 2, QStringLiteral(".")); }},
        // A loaded answer may hold anything: a text wider than its box reaches its neighbours.
        {"a cell text wider than the cell",
         [](ManuscriptGrid &g) { g.setCell(5, 3, QStringLiteral("가나다라마바")); }},
        {"the wide text taken away again", [](ManuscriptGrid &g) { g.setCell(5, 3, QString()); }},
        {"rows added below the view", [](ManuscriptGrid &g) { g.setRowCount(60); }},
        {"rows taken away inside the view", [](ManuscriptGrid &g) { g.setRowCount(9); }},
        {"the frame's last row moves", [](ManuscriptGrid &g) { g.setRowCount(11); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.edit(grid);
        view.gridChanged();
        settle();
        const QImage partly = shown();
        view.viewport()->update();
        settle();
        const QImage whole = shown();
        ASSERT_FALSE(whole.isNull());
        EXPECT_TRUE(partly == whole);
    }
}

// A row whose cells all move on by one cell moves as pixels: only the new cell is painted,
// and a child of the grid (the typing box) over a moved row is painted again, not copied.
TEST_F(GridRepaint, AnInsertBeforeTheTextMovesPixelsAndPaintsTheNewCells)
{
    QWidget box(view.viewport());
    box.setAutoFillBackground(true);
    QPalette p = box.palette();
    p.setColor(QPalette::Window, Qt::blue);
    box.setPalette(p);
    box.setGeometry(cellRect(3, 1).adjusted(5, 6, -1, -4));
    box.show();
    settle();
    PaintedArea area;
    view.viewport()->installEventFilter(&area);
    grid.insertCell(1, 0); // every written row moves on by one cell
    view.gridChanged();
    settle();
    const QImage moved = shown();
    // The first cell of each of the five written rows and the box twice (and the rows'
    // neighbouring lines): far less than the five rows.
    EXPECT_GT(area.pixels, 0);
    EXPECT_LT(area.pixels, qint64(5) * 3 * kCellSize * kCellSize);
    view.viewport()->update();
    settle();
    EXPECT_TRUE(moved == shown());
}

TEST_F(GridRepaint, TypingAfterTheTextRepaintsOnlyItsRow)
{
    PaintedArea area;
    view.viewport()->installEventFilter(&area);
    grid.setCell(8, 4, QStringLiteral("다"));
    view.gridChanged();
    settle();
    EXPECT_GT(area.pixels, 0);
    EXPECT_LE(area.pixels, qint64(view.viewport()->width()) * kCellSize);

    // Nothing changed: nothing is repainted.
    area.pixels = 0;
    view.gridChanged();
    settle();
    EXPECT_EQ(area.pixels, 0);

    // A scroll shows other rows: the whole view.
    area.pixels = 0;
    view.setTopRow(1);
    settle();
    EXPECT_EQ(area.pixels, qint64(view.viewport()->width()) * view.viewport()->height());
}

} // namespace
