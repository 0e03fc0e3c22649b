#pragma once

// What the pupil sees of the manuscript grid, read back from the drawing itself: the grid's
// viewport and the cell editor's box over it are rendered (through the widgets' own paint
// code) into a device that keeps the texts drawn and the opaque fills that cover them. A text
// that a later fill covers (the box over the current cell) is not seen.

#include "manuscript/ManuscriptCell.h"

#include <QMap>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPoint>
#include <QTextItem>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace painted {

class Recorder;

// Keeps the texts and opaque fills drawn, in device coordinates, in the order drawn.
class RecordingEngine : public QPaintEngine {
public:
    struct Text {
        QPointF centre;
        QString text;
        int order;
    };
    struct Fill {
        QRectF rect;
        int order;
    };

    RecordingEngine()
        : QPaintEngine(QPaintEngine::AllFeatures)
    {
    }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState &state) override
    {
        if (state.state() & DirtyTransform)
            m_transform = state.transform();
        if (state.state() & DirtyBrush)
            m_brush = state.brush();
        if (state.state() & DirtyBrushOrigin) {
        }
    }

    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        const QString text = item.text();
        if (text.trimmed().isEmpty())
            return;
        // The middle of the text's advance, half an ascent above its baseline.
        const QFontMetricsF metrics(item.font());
        const QPointF middle(p.x() + metrics.horizontalAdvance(text) / 2, p.y() - metrics.ascent() / 2);
        texts.push_back({m_transform.map(middle), text, m_order++});
    }

    void drawRects(const QRectF *rects, int count) override
    {
        if (m_brush.style() != Qt::SolidPattern || m_brush.color().alpha() != 255)
            return;
        for (int i = 0; i < count; ++i)
            fills.push_back({m_transform.mapRect(rects[i]), m_order++});
    }
    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QRectF r(rects[i]);
            drawRects(&r, 1);
        }
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}
    void drawLines(const QLineF *, int) override {}
    void drawLines(const QLine *, int) override {}
    void drawEllipse(const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}

    std::vector<Text> texts;
    std::vector<Fill> fills;

private:
    QTransform m_transform;
    QBrush m_brush;
    int m_order = 0;
};

class Recorder : public QPaintDevice {
public:
    explicit Recorder(QSize size)
        : m_size(size)
    {
    }
    QPaintEngine *paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        default:
            return 0;
        }
    }

private:
    QSize m_size;
};

struct Seen {
    // The texts of the cells (columns 1 … 21) outside the box, keyed by (column, row); the texts
    // of one cell joined from left to right. Of the cell under the box only what peeks out
    // beside it can be here.
    QMap<std::pair<int, int>, QString> cells;
    // What the box shows (its texts from left to right), when it is shown.
    QString box;
};

// The grid's viewport as seen, with everything its children (the cell editor's box) paint over
// it; the first row shown is topRow. `box` is the box (a child of the viewport) or nothing.
inline Seen seen(QWidget *viewport, int topRow, const QWidget *box)
{
    Recorder device(viewport->size());
    viewport->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    const RecordingEngine &e = device.engine;
    const QRectF boxRect = box && box->isVisibleTo(viewport) ? QRectF(box->geometry()) : QRectF();
    struct Part {
        double x;
        QString text;
    };
    QMap<std::pair<int, int>, std::vector<Part>> cells;
    std::vector<Part> inBox;
    namespace G = ManuscriptGeometry;
    for (const auto &t : e.texts) {
        const bool covered = std::any_of(e.fills.begin(), e.fills.end(), [&](const RecordingEngine::Fill &f) {
            return f.order > t.order && f.rect.contains(t.centre);
        });
        if (covered)
            continue;
        if (boxRect.contains(t.centre)) {
            inBox.push_back({t.centre.x(), t.text});
            continue;
        }
        const int x = int(t.centre.x()), y = int(t.centre.y());
        if (x < G::columnLeft(G::kFirstWritingColumn) || x >= G::gridWidth() || y < 0)
            continue;
        int col = G::kFirstWritingColumn;
        while (col + 1 < G::kColumnCount && G::columnLeft(col + 1) <= x)
            ++col;
        cells[{col, topRow + y / G::kCellSize}].push_back({t.centre.x(), t.text});
    }
    auto joined = [](std::vector<Part> parts) {
        std::stable_sort(parts.begin(), parts.end(), [](const Part &a, const Part &b) { return a.x < b.x; });
        QString text;
        for (const Part &p : parts)
            text += p.text;
        return text;
    };
    Seen result;
    for (auto it = cells.begin(); it != cells.end(); ++it)
        result.cells.insert(it.key(), joined(it.value()));
    result.box = joined(inBox);
    return result;
}

} // namespace painted
