#include "manuscript/ManuscriptGridView.h"

#include "manuscript/ManuscriptCell.h"
#include "manuscript/ManuscriptGrid.h"

#include <QMouseEvent>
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
    while (col + 1 < G::kColumnCount && G::columnLeft(col + 1) <= pos.x())
        ++col;
    return QPoint(col, row);
}

void ManuscriptGridView::gridChanged()
{
    updateScrollBar();
    viewport()->update();
}

void ManuscriptGridView::updateScrollBar()
{
    const int rows = m_grid ? m_grid->rowCount() : 0;
    verticalScrollBar()->setPageStep(visibleRows());
    verticalScrollBar()->setRange(0, qMax(0, rows - visibleRows()));
}

void ManuscriptGridView::scrollLines(int lines)
{
    verticalScrollBar()->setValue(verticalScrollBar()->value() + lines);
}

void ManuscriptGridView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    if (!m_grid)
        return;
    const ManuscriptGrid *grid = m_grid;
    PaintManuscriptGrid(
        painter, m_font, [grid](int col, int row) { return grid->cell(col, row); }, m_grid->rowCount(), topRow(),
        viewport()->size());
}

void ManuscriptGridView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBar();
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
    const int notches = m_wheelRemainder / 120;
    m_wheelRemainder -= notches * 120;
    if (notches != 0)
        scrollLines(-notches);
    event->accept();
}

void ManuscriptGridView::scrollContentsBy(int, int)
{
    viewport()->update();
    emit scrolled();
}
