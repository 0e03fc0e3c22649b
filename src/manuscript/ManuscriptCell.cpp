#include "ManuscriptCell.h"

#include <QPainter>

using namespace ManuscriptGeometry;

QString ManuscriptGeometry::marginLabel(int row)
{
    if (row < 0 || row % kLabelEvery != 0)
        return QString();
    return QString::number(row / kLabelEvery * kWritingColumns * kLabelEvery);
}

namespace {

QFont cellFont(const QFont &gridFont, int points)
{
    QFont font = gridFont;
    font.setFamily(QStringLiteral("굴림체"));
    font.setPixelSize(pointsToPixels(points));
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    return font;
}

} // namespace

void DrawCellText(QPainter &painter, const QFont &gridFont, const QRect &cellRect, const QString &text,
                  int points, const QColor &colour)
{
    if (text.isEmpty())
        return;
    painter.setFont(cellFont(gridFont, points));
    painter.setPen(colour);

    const bool alone = text == QLatin1String(",") || text == QLatin1String(".");
    const int flags = Qt::TextSingleLine | Qt::AlignVCenter | (alone ? Qt::AlignLeft : Qt::AlignHCenter);
    painter.drawText(cellRect, flags, text);
}

namespace {

// GDI Rectangle(left, top, right, bottom): filled with the brush, outlined with a 1-pixel pen
// on the pixels left … right − 1 and top … bottom − 1.
void gdiRectangle(QPainter &painter, int left, int top, int right, int bottom)
{
    if (right - left < 1 || bottom - top < 1)
        return;
    painter.fillRect(QRect(left, top, right - left, bottom - top), painter.brush());
    painter.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

// GDI MoveTo(x, top) + LineTo(x, bottom): the end point is not drawn.
void gdiVerticalLine(QPainter &painter, int x, int top, int bottom)
{
    if (bottom > top)
        painter.drawLine(x, top, x, bottom - 1);
}

} // namespace

void DrawManuscriptCell(QPainter &painter, const QFont &gridFont, int column, int row, int rowCount,
                        const QRect &cellRect, const QString &cellText)
{
    QString text = cellText;
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (column == kMarginColumn) {
        const QString label = marginLabel(row);
        if (!label.isEmpty())
            DrawCellText(painter, gridFont, cellRect, label, kLabelPoints, QColor::fromRgb(kLabelColour));
        painter.restore();
        return;
    }

    // GDI's rectangle: right and bottom are one past the last pixel.
    const int left = cellRect.left();
    const int top = cellRect.top();
    const int right = cellRect.left() + cellRect.width();
    const int bottom = cellRect.top() + cellRect.height();

    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor::fromRgb(kBoxColour), 0));
    if (column >= kFirstWritingColumn && column <= kLastWritingColumn)
        gdiRectangle(painter, left - 1, top, right, bottom - kStripHeight);
    if (frameBridgesStrip(row, rowCount)) {
        if (column == kFirstWritingColumn)
            gdiVerticalLine(painter, left - 1, top, bottom);
        if (column == kLastWritingColumn)
            gdiVerticalLine(painter, right - 1, top, bottom);
    }
    DrawCellText(painter, gridFont, cellRect, text, kCellTextPoints, Qt::black);
    painter.restore();
}

void PaintManuscriptGrid(QPainter &painter, const QFont &gridFont, const ManuscriptCellText &cellText,
                         int rowCount, int topRow, const QSize &size)
{
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    if (rowCount <= 0)
        return;
    const int firstRow = qMax(0, topRow);
    const int visibleRows = (size.height() + kCellSize - 1) / kCellSize;
    const int endRow = qMin(rowCount, firstRow + visibleRows);
    for (int row = firstRow; row < endRow; ++row) {
        for (int column = 0; column < kColumnCount; ++column) {
            const QRect rect = cellRect(column, row, firstRow);
            if (rect.left() >= size.width())
                break;
            const QString text = column == kMarginColumn ? QString() : cellText(column, row);
            DrawManuscriptCell(painter, gridFont, column, row, rowCount, rect, text);
        }
    }
}
