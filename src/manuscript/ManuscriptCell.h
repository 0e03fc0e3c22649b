#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <functional>

class QPainter;

// The manuscript paper: where every cell of a manuscript grid lies and how it is drawn.
// The answer editor's grid and the page renderer both draw through this file, so what the
// pupil sees and what the teacher corrects are the same picture.
//
// Rectangles follow the GDI rule: right and bottom are end-exclusive, a cell of column c and
// row r covers the pixels [left, left + width) × [top, top + 29).
namespace ManuscriptGeometry {

inline constexpr int kColumnCount = 22;
inline constexpr int kMarginColumn = 0;
inline constexpr int kFirstWritingColumn = 1;
inline constexpr int kLastWritingColumn = 20;
inline constexpr int kHangingColumn = 21;
inline constexpr int kWritingColumns = kLastWritingColumn - kFirstWritingColumn + 1;

inline constexpr int kMarginWidth = 40;   // column 0
inline constexpr int kCellSize = 29;      // every other column, and every row
inline constexpr int kStripHeight = 3;    // blank strip under the boxes of a row
inline constexpr int kRowsPerPage = 30;   // a page of a manuscript answer
inline constexpr int kLabelEvery = 10;    // the margin shows the running count every 10 rows

// Colours of the paper (0x00BBGGRR values of the system: 35583 and 13158600).
inline constexpr QRgb kLabelColour = 0xFFFF8A00;   // orange margin counts
inline constexpr QRgb kBoxColour = 0xFFC8C8C8;     // grey box outlines and frame

// Font of the cell texts: 굴림체, 13 points for writing cells, 10 points for margin counts.
inline constexpr int kCellTextPoints = 13;
inline constexpr int kLabelPoints = 10;

constexpr int columnWidth(int column)
{
    return column == kMarginColumn ? kMarginWidth : kCellSize;
}

// Left edge of a column, from the left edge of column 0.
constexpr int columnLeft(int column)
{
    return column <= 0 ? 0 : kMarginWidth + (column - 1) * kCellSize;
}

// Width of all 22 columns side by side.
constexpr int gridWidth()
{
    return columnLeft(kColumnCount);
}

// The cell of (column, row) when row topRow is the first row shown at y = 0.
constexpr QRect cellRect(int column, int row, int topRow = 0)
{
    return QRect(columnLeft(column), (row - topRow) * kCellSize, columnWidth(column), kCellSize);
}

// Row r belongs to page r div 30 + 1; page p starts at row (p − 1) × 30.
constexpr int pageOfRow(int row)
{
    return row / kRowsPerPage + 1;
}
constexpr int firstRowOfPage(int page)
{
    return (page - 1) * kRowsPerPage;
}

// Whether the outer frame bridges the strip under this row. It opens under the last row of
// every block of 30 rows and under the grid's last row, so each page is one closed frame.
constexpr bool frameBridgesStrip(int row, int rowCount)
{
    return row != rowCount - 1 && row % kRowsPerPage != kRowsPerPage - 1;
}

// The margin text of a row: the count of writing cells above it, every 10 rows; else empty.
QString marginLabel(int row);

} // namespace ManuscriptGeometry

// The text step of DrawManuscriptCell: the grid's font made 굴림체 of `points` points with no
// style, in `colour`, one line centred vertically in the whole cell. The texts "," and "."
// alone sit at the left; everything else is centred horizontally.
void DrawCellText(QPainter &painter, const QFont &gridFont, const QRect &cellRect, const QString &text,
                  int points, const QColor &colour);

// Draws one cell of a manuscript grid: margin counts in column 0, a grey box with the blank
// strip under it in columns 1 … 20, the frame lines of columns 1 and 20, no box in the hanging
// column 21, and the cell's text. `rowCount` is the grid's row count (the frame opens under
// its last row). Carriage returns and line feeds in the text are ignored.
void DrawManuscriptCell(QPainter &painter, const QFont &gridFont, int column, int row, int rowCount,
                        const QRect &cellRect, const QString &text);

// Draws the visible part of a whole grid onto a white area of `size`, with `topRow` at the
// top, as the grid control does when it repaints: every visible cell through
// DrawManuscriptCell, from left to right and top to bottom. `cellText(column, row)` gives the
// text of writing and hanging cells (columns 1 … 21).
//
// With an `area` given, only what lies in it is needed (the painter is clipped to it): the
// area is made white and only the rows that reach into it are drawn, whole and in the same
// order, so its pixels come out as a whole repaint makes them (a cell draws only inside its
// row, though its text may reach past its box).
//
// Both ways of drawing give the same pixels on screens and pictures. Fastest draws a row's
// boxes with a few fills and then its texts wherever that cannot change a pixel (no text
// reaching a box drawn after it; otherwise the row goes cell by cell), and fills lines rather
// than stroking them on raster devices; CellByCell draws every cell in turn and strokes its
// lines, as on a printer.
// Whether the text of a cell of column 1 … 21, drawn, keeps every pixel inside its box (off
// the box's lines; for the hanging column, inside its width), so that a cell's pixels depend
// on its text alone and can move with it.
bool CellTextStaysInBox(const QFont &gridFont, int column, const QString &text);

using ManuscriptCellText = std::function<QString(int column, int row)>;
enum class GridDrawing { Fastest, CellByCell };
void PaintManuscriptGrid(QPainter &painter, const QFont &gridFont, const ManuscriptCellText &cellText,
                         int rowCount, int topRow, const QSize &size, const QRect &area = QRect(),
                         GridDrawing drawing = GridDrawing::Fastest);
