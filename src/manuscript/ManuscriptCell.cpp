#include "manuscript/ManuscriptCell.h"

#include "platform/DrawUnits.h"
#include "platform/Fonts.h"

#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QScopeGuard>
#include <QStaticText>

#include <array>
#include <cmath>
#include <unordered_map>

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
// user-interface thread only. An entry stays where it is until the font changes or the cache
// is emptied to make room (a node map: adding texts moves none).
class CellTextCache {
public:
    struct Entry {
        QStaticText text;
        qreal width = 0;
        qreal inkRight = 0; // right edge of the ink, from where the text starts
        QRectF ink;         // the ink, from where the text starts on its baseline
        // Whether it stays inside the box of a writing cell / of the hanging column: 1 yes,
        // 0 no, -1 not known yet.
        mutable qint8 staysInBox[2] = {-1, -1};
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
            m_ascent = metrics.ascent();
            m_texts.clear();
        }
        return m_font;
    }
    qreal height() const { return m_height; }
    qreal ascent() const { return m_ascent; }

    // Empties the cache now if adding `count` texts could outgrow it, so that the entries of
    // those texts all stay valid together.
    void makeRoom(size_t count)
    {
        if (m_texts.size() + count > kMaxTexts)
            m_texts.clear();
    }

    const Entry &entry(const QString &text)
    {
        auto it = m_texts.find(text);
        if (it == m_texts.end()) {
            makeRoom(1);
            Entry e;
            e.text = QStaticText(text);
            e.text.setTextFormat(Qt::PlainText);
            e.text.prepare(QTransform(), m_font);
            const QFontMetricsF metrics(m_font);
            e.width = metrics.horizontalAdvance(text);
            e.ink = metrics.boundingRect(text);
            e.inkRight = e.ink.right();
            it = m_texts.emplace(text, std::move(e)).first;
        }
        return it->second;
    }

private:
    QFont m_base;
    int m_points = -1;
    QFont m_font;
    qreal m_height = 0;
    qreal m_ascent = 0;
    static constexpr size_t kMaxTexts = 4096;
    struct Hash {
        size_t operator()(const QString &s) const { return qHash(s); }
    };
    std::unordered_map<QString, Entry, Hash> m_texts;
};

// One cache for each of the two fonts in use (cell texts and margin counts).
CellTextCache &textCache(int points)
{
    static CellTextCache caches[2];
    return caches[points == kLabelPoints ? 1 : 0];
}

} // namespace

namespace {

// A cell text laid out where it goes: its cached layout and font, and its top-left corner.
// Valid while the cache keeps its entries (see CellTextCache).
struct PlacedText {
    const QFont *font = nullptr;
    const CellTextCache::Entry *entry = nullptr;
    QPointF at;
    // The rightmost pixel column its ink may reach: one more than the ink's edge, for
    // antialiasing and hinting.
    int lastColumn() const { return int(std::floor(at.x() + entry->inkRight)) + 1; }
};

PlacedText placeText(const QFont &gridFont, const QRect &cellRect, const QString &text, int points)
{
    CellTextCache &cache = textCache(points);
    PlacedText placed;
    placed.font = &cache.font(gridFont, points);
    placed.entry = &cache.entry(text);
    const bool alone = text == QLatin1String(",") || text == QLatin1String(".");
    const qreal x = alone ? cellRect.left() : cellRect.left() + (cellRect.width() - placed.entry->width) / 2;
    const qreal y = cellRect.top() + (cellRect.height() - cache.height()) / 2;
    placed.at = QPointF(x, y);
    return placed;
}

void drawPlaced(QPainter &painter, const PlacedText &placed, const QColor &colour)
{
    painter.setFont(*placed.font);
    painter.setPen(colour);
    painter.drawStaticText(placed.at, placed.entry->text);
}

} // namespace

void DrawCellText(QPainter &painter, const QFont &gridFont, const QRect &cellRect, const QString &text,
                  int points, const QColor &colour)
{
    if (text.isEmpty())
        return;
    drawPlaced(painter, placeText(gridFont, cellRect, text, points), colour);
}

namespace {

// Whether one-pixel lines can be filled as one-pixel rectangles instead of stroked with a
// cosmetic pen: the same pixels, at a fraction of the cost. That holds on a raster device
// mapped by whole pixels and fully opaque; printers, scaled pictures and anything else keep
// the stroke. A line that starts above or left of the device is stroked too: there the
// stroke leaves out pixels that a fill would paint.
bool linesAsFills(const QPainter &painter)
{
    const QTransform &t = painter.transform();
    if (t.type() > QTransform::TxTranslate || t.dx() != qRound(t.dx()) || t.dy() != qRound(t.dy()))
        return false;
    const QPaintEngine *engine = painter.paintEngine();
    return engine && engine->type() == QPaintEngine::Raster && painter.opacity() == 1.0;
}

bool startsInside(const QPainter &painter, int left, int top)
{
    return left + painter.transform().dx() >= 0 && top + painter.transform().dy() >= 0;
}

const QPen &boxPen()
{
    static const QPen pen(QColor::fromRgb(kBoxColour), 0);
    return pen;
}

// GDI Rectangle(left, top, right, bottom) with a white brush and the box pen: filled white,
// outlined with a 1-pixel line on the pixels left … right − 1 and top … bottom − 1.
void gdiRectangle(QPainter &painter, bool fills, int left, int top, int right, int bottom)
{
    if (right - left < 1 || bottom - top < 1)
        return;
    const QRect area(left, top, right - left, bottom - top);
    painter.fillRect(area, Qt::white);
    if (fills && area.width() > 1 && area.height() > 1 && startsInside(painter, left, top)) {
        const QColor line = QColor::fromRgb(kBoxColour);
        painter.fillRect(QRect(left, top, area.width(), 1), line);
        painter.fillRect(QRect(left, bottom - 1, area.width(), 1), line);
        painter.fillRect(QRect(left, top + 1, 1, area.height() - 2), line);
        painter.fillRect(QRect(right - 1, top + 1, 1, area.height() - 2), line);
        return;
    }
    painter.setBrush(Qt::white);
    painter.setPen(boxPen());
    painter.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

// GDI MoveTo(x, top) + LineTo(x, bottom) with the box pen: the end point is not drawn.
void gdiVerticalLine(QPainter &painter, bool fills, int x, int top, int bottom)
{
    if (bottom <= top)
        return;
    if (fills && startsInside(painter, x, top)) {
        painter.fillRect(QRect(x, top, 1, bottom - top), QColor::fromRgb(kBoxColour));
        return;
    }
    painter.setPen(boxPen());
    painter.drawLine(x, top, x, bottom - 1);
}

} // namespace

namespace {

// A cell's text as it is drawn: stored line ends are left out.
QString shownText(const QString &cellText)
{
    if (!cellText.contains(QLatin1Char('\r')) && !cellText.contains(QLatin1Char('\n')))
        return cellText;
    QString text = cellText;
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

// The cell drawing itself; leaves the painter's pen, brush and font changed. `fills`: lines
// may be filled (see linesAsFills).
void drawCell(QPainter &painter, const QFont &gridFont, int column, int row, int rowCount, const QRect &cellRect,
              const QString &cellText, bool fills)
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

    if (column >= kFirstWritingColumn && column <= kLastWritingColumn)
        gdiRectangle(painter, fills, left - 1, top, right, bottom - kStripHeight);
    if (frameBridgesStrip(row, rowCount)) {
        if (column == kFirstWritingColumn)
            gdiVerticalLine(painter, fills, left - 1, top, bottom);
        if (column == kLastWritingColumn)
            gdiVerticalLine(painter, fills, right - 1, top, bottom);
    }
    DrawCellText(painter, gridFont, cellRect, shownText(cellText), kCellTextPoints, Qt::black);
}

// One whole row the fast way: all its boxes as one white fill and its lines as one-pixel
// fills, then its texts. The pixels are those of drawing cell by cell as long as no text
// reaches a pixel that a later cell of the row paints: the margin count stays left of the
// first box, and every box's text left of the box's right-hand line. (A text may reach
// leftwards, up and down as it likes: in both orders it is drawn after everything of the
// boxes before it, and rows are drawn one after another either way.) Returns false, having
// drawn nothing, for a row with a text that reaches further; that row is drawn cell by cell.
bool drawRowAtOnce(QPainter &painter, const QFont &gridFont, int row, int rowCount, int top,
                   const std::array<QString, kColumnCount> &texts)
{
    const int boxLeft = columnLeft(kFirstWritingColumn) - 1;
    const int boxRight = columnLeft(kLastWritingColumn + 1); // one past the last box's right line
    std::array<PlacedText, kColumnCount> placed;
    textCache(kCellTextPoints).makeRoom(kColumnCount); // the row's entries all stay valid
    const QString label = marginLabel(row);
    if (!label.isEmpty()) {
        placed[kMarginColumn] = placeText(gridFont, cellRect(kMarginColumn, 0).translated(0, top), label, kLabelPoints);
        if (placed[kMarginColumn].lastColumn() >= boxLeft)
            return false;
    }
    for (int column = kFirstWritingColumn; column < kColumnCount; ++column) {
        if (texts[size_t(column)].isEmpty())
            continue;
        const QRect rect = cellRect(column, 0).translated(0, top);
        placed[size_t(column)] = placeText(gridFont, rect, texts[size_t(column)], kCellTextPoints);
        if (column <= kLastWritingColumn && placed[size_t(column)].lastColumn() >= rect.left() + rect.width() - 1)
            return false;
    }

    if (placed[kMarginColumn].entry)
        drawPlaced(painter, placed[kMarginColumn], QColor::fromRgb(kLabelColour));
    const int boxHeight = kCellSize - kStripHeight;
    const QColor line = QColor::fromRgb(kBoxColour);
    painter.fillRect(QRect(boxLeft, top, boxRight - boxLeft, boxHeight), Qt::white);
    painter.fillRect(QRect(boxLeft, top, boxRight - boxLeft, 1), line);
    painter.fillRect(QRect(boxLeft, top + boxHeight - 1, boxRight - boxLeft, 1), line);
    const int lineHeight = frameBridgesStrip(row, rowCount) ? kCellSize : boxHeight;
    for (int column = kFirstWritingColumn; column <= kLastWritingColumn + 1; ++column) {
        const bool frame = column == kFirstWritingColumn || column == kLastWritingColumn + 1;
        painter.fillRect(QRect(columnLeft(column) - 1, top, 1, frame ? lineHeight : boxHeight), line);
    }
    // Every cell text has the one font and colour.
    painter.setFont(textCache(kCellTextPoints).font(gridFont, kCellTextPoints));
    painter.setPen(Qt::black);
    for (int column = kFirstWritingColumn; column < kColumnCount; ++column) {
        const PlacedText &p = placed[size_t(column)];
        if (p.entry)
            painter.drawStaticText(p.at, p.entry->text);
    }
    return true;
}

} // namespace

bool CellTextStaysInBox(const QFont &gridFont, int column, const QString &text)
{
    if (text.isEmpty())
        return true;
    const QString shown = shownText(text);
    if (shown.isEmpty())
        return true;
    const QRect cell = cellRect(column, 0);
    const PlacedText placed = placeText(gridFont, cell, shown, kCellTextPoints);
    qint8 &known = placed.entry->staysInBox[column == kHangingColumn ? 1 : 0];
    if (known >= 0)
        return known == 1;
    const QRectF &ink = placed.entry->ink;
    const qreal baseline = placed.at.y() + textCache(kCellTextPoints).ascent();
    // The pixels the ink may touch, with one more on every side for antialiasing. Inside: off
    // the box's lines (the hanging column has none: there, off the line left of it and within
    // its width).
    const int left = int(std::floor(placed.at.x() + ink.left())) - 1;
    const int right = int(std::ceil(placed.at.x() + ink.right())) + 1;
    const int top = int(std::floor(baseline + ink.top())) - 1;
    const int bottom = int(std::ceil(baseline + ink.bottom())) + 1;
    const int boxBottom = kCellSize - kStripHeight - 1; // the box's bottom line
    // Every writing cell places its text alike relative to its box.
    if (column == kHangingColumn)
        known = left >= cell.left() && right < cell.left() + cell.width() && top >= 0 && bottom < kCellSize;
    else
        known = left >= cell.left() && right < cell.left() + cell.width() - 1 && top >= 1
            && bottom < boxBottom;
    return known == 1;
}

void DrawManuscriptCell(QPainter &painter, const QFont &gridFont, int column, int row, int rowCount,
                        const QRect &cellRect, const QString &cellText)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    drawCell(painter, gridFont, column, row, rowCount, cellRect, cellText, linesAsFills(painter));
    painter.restore();
}

void PaintManuscriptGrid(QPainter &painter, const QFont &gridFont, const ManuscriptCellText &cellText,
                         int rowCount, int topRow, const QSize &size, const QRect &area, GridDrawing drawing)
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
    const bool fills = drawing == GridDrawing::Fastest && linesAsFills(painter);
    // Rows at once only where every column is drawn and the lines start inside the device.
    const bool rowsAtOnce = fills && size.width() > columnLeft(kHangingColumn)
        && startsInside(painter, columnLeft(kFirstWritingColumn) - 1, 0);
    const int firstRow = qMax(0, topRow);
    const int visibleRows = (size.height() + kCellSize - 1) / kCellSize;
    const int endRow = qMin(rowCount, firstRow + visibleRows);
    std::array<QString, kColumnCount> texts;
    for (int row = firstRow; row < endRow; ++row) {
        const int top = (row - firstRow) * kCellSize;
        if (!QRect(0, top, size.width(), kCellSize).intersects(needed))
            continue;
        for (int column = kFirstWritingColumn; column < kColumnCount; ++column) {
            texts[size_t(column)] = shownText(cellText(column, row));
            // A text that keeps inside its own box, out of the area, has nothing to draw there.
            if (!texts[size_t(column)].isEmpty() && !cellRect(column, row, firstRow).intersects(needed)
                && CellTextStaysInBox(gridFont, column, texts[size_t(column)]))
                texts[size_t(column)].clear();
        }
        if (rowsAtOnce && drawRowAtOnce(painter, gridFont, row, rowCount, top, texts))
            continue;
        for (int column = 0; column < kColumnCount; ++column) {
            const QRect rect = cellRect(column, row, firstRow);
            if (rect.left() >= size.width())
                break;
            drawCell(painter, gridFont, column, row, rowCount, rect, texts[size_t(column)], fills);
        }
    }
}
