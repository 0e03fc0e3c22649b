#pragma once

#include <QAbstractScrollArea>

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

    // The grid's row count or cells changed.
    void gridChanged();
    // Scrolls by whole lines (positive: down).
    void scrollLines(int lines);

signals:
    // A mouse button went down on a cell (column 0 included).
    void cellPressed(int col, int row);
    void mouseReleased();
    void scrolled();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBar();

    ManuscriptGrid *m_grid = nullptr;
    QFont m_font;
    int m_wheelRemainder = 0;
};
