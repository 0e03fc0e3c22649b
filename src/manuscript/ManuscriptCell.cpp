#include "manuscript/ManuscriptCell.h"

#include "platform/DrawUnits.h"
#include "platform/Fonts.h"

#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QScopeGuard>
#include <QStaticText>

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
    QFont font = makeFont(QStringLiteral("굴림체"), pointsToPixels(points));
    font.setStyleStrategy(gridFont.styleStrategy());
    font.setHintingPreference(gridFont.hintingPreference());
    return font;
}

// Cell texts repeat endlessly (a page holds a few hundred syllables of a few dozen kinds):
// each one is laid out once per font and then drawn from its cached layout, at the place
// where a one-line, vertically centred DrawText would put it. Drawing happens on the
// user-interface thread only.
class CellTextCache {
public:
    struct Entry {
        QStaticText text;
        qreal width = 0;
    };

    const QFont &font(const QFont &gridFont, int points)
    {
        if (points != m_points || gridFont != m_base) {
            m_base = gridFont;
            m_points = points;
            m_font = cellFont(gridFont, points);
            m_font.setStyleStrategy(QFont::PreferDefault);
            const QFontMetricsF metrics(m_font);
            m_height = metrics.ascent() + metrics.descent();
            m_texts.clear();
        }
        return m_font;
    }
    qreal height() const { return m_height; }

    const Entry &entry(const QString &text)
    {
        auto it = m_texts.find(text);
        if (it == m_texts.end()) {
            if (m_texts.size() > 4096)
                m_texts.clear();
            Entry e;
            e.text = QStaticText(text);
            e.text.setTextFormat(Qt::PlainText);
            e.text.prepare(QTransform(), m_font);
            e.width = QFontMetricsF(m_font).horizontalAdvance(text);
            it = m_texts.insert(text, e);
        }
        return *it;
    }

private:
    QFont m_base;
    int m_points = -1;
    QFont m_font;
    qreal m_height = 0;
    QHash<QString, Entry> m_texts;
};

} // namespace

void DrawCellText(QPainter &painter, const QFont &gridFont, const QRect &cellRect, const QString &text,
                  int points, const QColor &colour)
{
    if (text.isEmpty())
        return;
    // One cache for each of the two fonts in use (cell texts and margin counts).
    static CellTextCache caches[2];
    CellTextCache &cache = caches[points == kLabelPoints ? 1 : 0];
    painter.setFont(cache.font(gridFont, points));
    painter.setPen(colour);

    const bool alone = text == QLatin1String(",") || text == QLatin1String(".");
    const CellTextCache::Entry &e = cache.entry(text);
    const qreal x = alone ? cellRect.left() : cellRect.left() + (cellRect.width() - e.width) / 2;
    const qreal y = cellRect.top() + (cellRect.height() - cache.height()) / 2;
    painter.drawStaticText(QPointF(x, y), e.text);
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

namespace {

// The cell drawing itself; leaves the painter's pen, brush and font changed.
void drawCell(QPainter &painter, const QFont &gridFont, int column, int row, int rowCount, const QRect &cellRect,
              const QString &cellText)
{
    if (column == kMarginColumn) {
        const QString label = marginLabel(row);
        if (!label.isEmpty())
            DrawCellText(painter, gridFont, cellRect, label, kLabelPoints, QColor::fromRgb(kLabelColour));
        return;
    }

    // GDI's rectangle: right and bottom are one past the last pixel.
    const int left = cellRect.left();
    const int top = cellRect.top();
    const int right = cellRect.left() + cellRect.width();
    const int bottom = cellRect.top() + cellRect.height();

    static const QBrush white(Qt::white);
    static const QPen box(QColor::fromRgb(kBoxColour), 0);
    painter.setBrush(white);
    painter.setPen(box);
    if (column >= kFirstWritingColumn && column <= kLastWritingColumn)
        gdiRectangle(painter, left - 1, top, right, bottom - kStripHeight);
    if (frameBridgesStrip(row, rowCount)) {
        if (column == kFirstWritingColumn)
            gdiVerticalLine(painter, left - 1, top, bottom);
        if (column == kLastWritingColumn)
            gdiVerticalLine(painter, right - 1, top, bottom);
    }
    if (cellText.contains(QLatin1Char('\r')) || cellText.contains(QLatin1Char('\n'))) {
        QString text = cellText;
        text.remove(QLatin1Char('\r'));
        text.remove(QLatin1Char('\n'));
        DrawCellText(painter, gridFont, cellRect, text, kCellTextPoints, Qt::black);
    } else {
        DrawCellText(painter, gridFont, cellRect, cellText, kCellTextPoints, Qt::black);
    }
}

} // namespace

void DrawManuscriptCell(QPainter &painter, const QFont &gridFont, int column, int row, int rowCount,
                        const QRect &cellRect, const QString &cellText)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    drawCell(painter, gridFont, column, row, rowCount, cellRect, cellText);
    painter.restore();
}

void PaintManuscriptGrid(QPainter &painter, const QFont &gridFont, const ManuscriptCellText &cellText,
                         int rowCount, int topRow, const QSize &size, const QRect &area)
{
    const QRect whole(QPoint(0, 0), size);
    const QRect needed = area.isNull() ? whole : area & whole;
    painter.fillRect(needed, Qt::white);
    if (rowCount <= 0)
        return;
    // Every cell as DrawManuscriptCell draws it, with the painter's state kept once for all.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const auto restore = qScopeGuard([&] { painter.restore(); });
    const int firstRow = qMax(0, topRow);
    const int visibleRows = (size.height() + kCellSize - 1) / kCellSize;
    const int endRow = qMin(rowCount, firstRow + visibleRows);
    for (int row = firstRow; row < endRow; ++row) {
        if (!QRect(0, (row - firstRow) * kCellSize, size.width(), kCellSize).intersects(needed))
            continue;
        for (int column = 0; column < kColumnCount; ++column) {
            const QRect rect = cellRect(column, row, firstRow);
            if (rect.left() >= size.width())
                break;
            const QString text = column == kMarginColumn ? QString() : cellText(column, row);
            drawCell(painter, gridFont, column, row, rowCount, rect, text);
        }
    }
}
