#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include <array>
#include <vector>

class ManuscriptGrid;

// The string grid of the answer editor: 22 columns (column 0 the margin, 40 wide; the
// others 29), rows of 29 pixels, no grid lines, vertical scroll bar only, every cell drawn
// as manuscript paper. It scrolls by whole rows; topRow() is the first row shown.
class ManuscriptGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ManuscriptGridView(QWidget *parent = nullptr);

    void setGrid(ManuscriptGrid *grid);
    ManuscriptGrid *grid() const { return m_grid; }

    int topRow() const;
    void setTopRow(int row);
    // Rows that fit on the screen (whole rows).
    int visibleRows() const;
    // Cell rectangle in viewport coordinates (may lie outside the viewport).
    QRect cellRect(int col, int row) const;
    // Column and row under a viewport point, or (-1, -1).
    QPoint cellAt(QPoint pos) const;

    // The grid's row count or cells changed: repaints the rows whose cells now differ from
    // what the view shows (all of it after a scroll or a resize). A whole row, because a
    // cell's text may reach past its box into its neighbours.
    void gridChanged();
    // Scrolls by whole lines (positive: down).
    void scrollLines(int lines);

signals:
    // A mouse button went down on a cell (column 0 included).
    void cellPressed(int col, int row);
    void mouseReleased();
    void scrolled();
    // The viewport changed its size (the rows shown may have changed).
    void resized();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBar();
    // Rows that reach into the viewport (the last one may be cut).
    int paintedRows() const;
    // Where the view shows something other than the grid now holds and has to be painted;
    // the rows whose cells moved as a whole are moved as pixels first.
    QRegion changedArea();
    // Whether a shown row's cells all moved one cell on (dx > 0) or back from column `from`,
    // and moving its pixels gives exactly what a repaint would (every text inside its box).
    bool rowMoves(int shownRow, int row, int &from, int &dx) const;
    // Moves the pixels of `moving` by dx; what is left uncovered is painted anew.
    void movePixels(const QRect &moving, int dx);
    // Takes the rows painted whole in `painted` as shown.
    void rememberShown(const QRegion &painted);

    // What the viewport shows, row by row from m_shownTop: each cell's text, whether the row
    // exists and whether the frame bridges the strip under it. m_shownTop is -1 when nothing
    // is known (the next change repaints everything).
    struct ShownRow {
        std::array<QString, 22> cells;
        bool exists = false;
        bool bridges = false;
    };
    std::vector<ShownRow> m_shown;
    int m_shownTop = -1;

    ManuscriptGrid *m_grid = nullptr;
    QFont m_font;
    int m_wheelRemainder = 0;
};
