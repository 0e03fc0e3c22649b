/*
 * Shows a ManuscriptGrid in a scroll area whose vertical scroll bar counts rows, so its value is
 * the first row shown. Each paint records in m_shown the cell texts of the rows it painted whole.
 * gridChanged() compares the grid against that record and repaints only the rows that differ. Rows
 * whose cells all moved one cell on or back, as an insert or a delete does, are shifted as pixels
 * instead, with consecutive rows of the same move merged into one block. Mouse presses and wheel
 * notches are turned into cells and whole rows.
 */
#include "manuscript/ManuscriptGridView.h"

#include "manuscript/ManuscriptCell.h"
#include "manuscript/ManuscriptGrid.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace G = ManuscriptGeometry;

ManuscriptGridView::ManuscriptGridView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_font(QStringLiteral("굴림체"))
{
    setObjectName(QStringLiteral("grid"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(true);
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(p);
    // A single step of one makes each scroll bar unit one row; updateScrollBar() counts its range
    // and page in rows too.
    verticalScrollBar()->setSingleStep(1);
    setFocusPolicy(Qt::ClickFocus);
}

void ManuscriptGridView::setGrid(ManuscriptGrid *grid)
{
    m_grid = grid;
    gridChanged();
}

int ManuscriptGridView::topRow() const
{
    return verticalScrollBar()->value();
}

void ManuscriptGridView::setTopRow(int row)
{
    verticalScrollBar()->setValue(row);
}

int ManuscriptGridView::visibleRows() const
{
    // Whole rows only: with 29-pixel rows a 300-pixel viewport gives 10 here, while paintedRows()
    // gives 11 because it counts the cut row.
    return qMax(1, viewport()->height() / G::kCellSize);
}

QRect ManuscriptGridView::cellRect(int col, int row) const
{
    return G::cellRect(col, row, topRow());
}

QPoint ManuscriptGridView::cellAt(QPoint pos) const
{
    if (!m_grid || pos.x() < 0 || pos.y() < 0 || pos.x() >= G::gridWidth())
        return QPoint(-1, -1);
    const int row = topRow() + pos.y() / G::kCellSize;
    if (row >= m_grid->rowCount())
        return QPoint(-1, -1);
    int col = 0;
    // Walks the columns while the next one starts at or left of x; the margin column is wider than
    // the others, so a plain division would not give the column.
    while (col + 1 < G::kColumnCount && G::columnLeft(col + 1) <= pos.x())
        ++col;
    return QPoint(col, row);
}

void ManuscriptGridView::gridChanged()
{
    updateScrollBar();
    viewport()->update(changedArea());
}

bool ManuscriptGridView::rowMoves(int shownRow, int row, int &from, int &dx) const
{
    const ShownRow &shown = m_shown[size_t(shownRow)];
    const ManuscriptGrid::Row &now = m_grid->rowCells(row);
    const auto was = shown.cells.begin();
    constexpr int first = G::kFirstWritingColumn, last = G::kLastWritingColumn;
    from = first;
    // Example: A, B, C in columns 1 … 3 and an insert at column 2 give A, empty, B, C; from is 2,
    // and now[3 … 20] equals the old [2 … 19], so dx is one cell on.
    while (from <= last && now[size_t(from)] == shown.cells[size_t(from)])
        ++from;
    if (from >= last)
        return false; // the last cell or the hanging column alone: as cheap to draw
    // One on (an insert at `from`) or one back (a delete there), every cell after it alike.
    if (std::equal(now.begin() + from + 1, now.begin() + last + 1, was + from))
        dx = G::kCellSize;
    else if (std::equal(now.begin() + from, now.begin() + last, was + from + 1))
        dx = -G::kCellSize;
    else
        return false;
    // Every text, old and new, must stay inside its box: text reaching into a neighbour would be
    // carried along with the moved pixels and land wrong.
    for (int col = first; col < G::kColumnCount; ++col)
        if (!CellTextStaysInBox(m_font, col, now[size_t(col)])
            || !CellTextStaysInBox(m_font, col, shown.cells[size_t(col)]))
            return false;
    return true;
}

void ManuscriptGridView::movePixels(const QRect &moving, int dx)
{
    viewport()->scroll(dx, 0, moving);
    // A child (the typing box) is not moved with the pixels: it is painted where it is, and
    // what the copy of it covered is painted anew.
    for (QObject *child : viewport()->children()) {
        auto *w = qobject_cast<QWidget *>(child);
        if (w && w->isVisible() && w->geometry().intersects(moving)) {
            viewport()->update(w->geometry().translated(dx, 0) & moving);
            w->update();
        }
    }
}

int ManuscriptGridView::paintedRows() const
{
    return (viewport()->height() + G::kCellSize - 1) / G::kCellSize;
}

QRegion ManuscriptGridView::changedArea()
{
    const QRect all = viewport()->rect();
    const int rows = paintedRows();
    // Repaints everything when nothing is known, after a scroll since the last paint, or when a
    // resize changed the number of painted rows.
    if (!m_grid || m_shownTop != topRow() || int(m_shown.size()) != rows)
        return all;
    const int rowCount = m_grid->rowCount();
    QRegion changed;
    // Rows whose cells moved alike, one after another, move as one block of pixels: the
    // cells from `from` to the last, without the frame's right-hand line, so that what moves
    // lands on pixels drawn the same way; what is left uncovered is painted anew.
    QRect moving;
    int movingDx = 0;
    // Flushes the collected block as one pixel move, since each scroll call takes one rectangle
    // and one dx.
    const auto moveNow = [&] {
        if (!moving.isEmpty())
            movePixels(moving, movingDx);
        moving = QRect();
    };
    for (int i = 0; i < rows; ++i) {
        const int row = m_shownTop + i;
        ShownRow &shown = m_shown[size_t(i)];
        const bool exists = row < rowCount;
        const QRect whole(0, i * G::kCellSize, all.width(), G::kCellSize);
        // A row that appeared or vanished, or whose frame under it is drawn differently now, is
        // repainted whole.
        if (exists != shown.exists || (exists && G::frameBridgesStrip(row, rowCount) != shown.bridges)) {
            changed += whole;
            continue;
        }
        bool differs = false;
        for (int col = G::kFirstWritingColumn; exists && !differs && col < G::kColumnCount; ++col)
            differs = m_grid->cell(col, row) != shown.cells[size_t(col)];
        if (!differs)
            continue;
        int from = 0, dx = 0;
        if (!rowMoves(i, row, from, dx)) {
            changed += whole;
            continue;
        }
        const QRect cells(G::columnLeft(from), i * G::kCellSize,
                          G::columnLeft(G::kLastWritingColumn + 1) - 1 - G::columnLeft(from), G::kCellSize);
        // A row joins the block only if it moves the same way from the same column and lies right
        // under the block; otherwise the block so far is moved first.
        if (!moving.isEmpty()
            && (dx != movingDx || cells.left() != moving.left() || cells.top() != moving.bottom() + 1))
            moveNow();
        moving = moving.isEmpty() ? cells : moving.united(cells);
        movingDx = dx;
        const ManuscriptGrid::Row &now = m_grid->rowCells(row);
        // The hanging column lies outside the moved rectangle, so a change there is painted on its
        // own.
        if (now[G::kHangingColumn] != shown.cells[G::kHangingColumn])
            changed += G::cellRect(G::kHangingColumn, row, topRow());
        // Recorded now because the repaint of the uncovered strip is only part of the row, and
        // rememberShown() records only rows painted whole.
        std::copy(now.begin(), now.end(), shown.cells.begin()); // what it shows once painted
    }
    moveNow();
    return changed & all;
}

void ManuscriptGridView::rememberShown(const QRegion &painted)
{
    const int rows = paintedRows();
    const QRect all = viewport()->rect();
    const bool whole = painted.contains(all);
    // A partial paint can only update a record that still matches the current top row and row
    // count.
    if (!m_grid || (!whole && (m_shownTop != topRow() || int(m_shown.size()) != rows))) {
        m_shownTop = -1; // a piece of a view that is not known: the next change repaints all
        return;
    }
    m_shownTop = topRow();
    m_shown.resize(size_t(rows));
    const int rowCount = m_grid->rowCount();
    for (int i = 0; i < rows; ++i) {
        // Rows cut by the painted region keep their old record.
        if (!whole && !painted.contains(QRect(0, i * G::kCellSize, all.width(), G::kCellSize) & all))
            continue;
        const int row = m_shownTop + i;
        ShownRow &shown = m_shown[size_t(i)];
        shown.exists = row < rowCount;
        shown.bridges = shown.exists && G::frameBridgesStrip(row, rowCount);
        for (int col = G::kFirstWritingColumn; col < G::kColumnCount; ++col)
            shown.cells[size_t(col)] = m_grid->cell(col, row);
    }
}

void ManuscriptGridView::updateScrollBar()
{
    const int rows = m_grid ? m_grid->rowCount() : 0;
    verticalScrollBar()->setPageStep(visibleRows());
    // Example: 21 rows with 10 visible give a range of 0 … 11, so the last row can reach the
    // bottom and no space past it scrolls into view.
    verticalScrollBar()->setRange(0, qMax(0, rows - visibleRows()));
}

void ManuscriptGridView::scrollLines(int lines)
{
    verticalScrollBar()->setValue(verticalScrollBar()->value() + lines);
}

void ManuscriptGridView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    // Only the asked-for part is drawn again (the painter is clipped to it).
    painter.fillRect(event->rect(), Qt::white);
    if (!m_grid)
        return;
    const ManuscriptGrid *grid = m_grid;
    PaintManuscriptGrid(
        painter, m_font, [grid](int col, int row) { return grid->cell(col, row); }, m_grid->rowCount(), topRow(),
        viewport()->size(), event->rect());
    // Recorded after the drawing, so m_shown describes what is really on screen.
    rememberShown(event->region());
}

void ManuscriptGridView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
    emit resized();
}

void ManuscriptGridView::mousePressEvent(QMouseEvent *event)
{
    const QPoint cell = cellAt(event->position().toPoint());
    if (cell.x() >= 0)
        emit cellPressed(cell.x(), cell.y());
}

void ManuscriptGridView::mouseReleaseEvent(QMouseEvent *)
{
    emit mouseReleased();
}

void ManuscriptGridView::wheelEvent(QWheelEvent *event)
{
    // One line per notch: down for a backward notch, up otherwise.
    m_wheelRemainder += event->angleDelta().y();
    // Integer division keeps part-notches: two deltas of 60 add up to 120 and scroll one row up; a
    // delta of -200 gives one notch down and keeps -80.
    const int notches = m_wheelRemainder / 120;
    m_wheelRemainder -= notches * 120;
    if (notches != 0)
        scrollLines(-notches);
    event->accept();
}

void ManuscriptGridView::scrollContentsBy(int, int)
{
    // The whole viewport is repainted: m_shownTop no longer matches topRow(), so until this paint
    // lands any change repaints everything.
    viewport()->update();
    emit scrolled();
}
