#include "board/GdiDraw.h"

#include "platform/DrawUnits.h"
#include "platform/Fonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>
#include <cmath>

namespace gdi {

QFont font(const QString &family, int points, bool bold)
{
    return makeFont(family, pointsToPixels(points), bold);
}

void path(QPainter &p, std::initializer_list<QPoint> points)
{
    if (points.size() < 2)
        return;
    QPolygon poly;
    poly.reserve(int(points.size()));
    for (const QPoint &pt : points)
        poly << pt;
    p.drawPolyline(poly);
}

namespace {
QRectF outlineBox(int x1, int y1, int x2, int y2)
{
    const int l = std::min(x1, x2), r = std::max(x1, x2);
    const int t = std::min(y1, y2), b = std::max(y1, y2);
    return QRectF(l, t, r - l - 1, b - t - 1);
}
} // namespace

void rectangle(QPainter &p, int x1, int y1, int x2, int y2)
{
    if (x1 == x2 || y1 == y2)
        return;
    p.drawRect(outlineBox(x1, y1, x2, y2));
}

void ellipse(QPainter &p, int x1, int y1, int x2, int y2)
{
    if (x1 == x2 || y1 == y2)
        return;
    p.drawEllipse(outlineBox(x1, y1, x2, y2));
}

ArcAngles arcAngles(int x1, int y1, int x2, int y2, QPoint a, QPoint b)
{
    // Centre and radii of the ellipse inscribed in the box; doubles avoid overflow.
    const double cx = (double(x1) + double(x2)) / 2.0;
    const double cy = (double(y1) + double(y2)) / 2.0;
    const double ra = std::max(1.0, std::abs(double(x2) - double(x1)) / 2.0);
    const double rb = std::max(1.0, std::abs(double(y2) - double(y1)) / 2.0);
    auto param = [&](QPoint pt) {
        const double dx = pt.x() - cx;
        const double dy = cy - pt.y(); // screen y grows downwards
        if (dx == 0.0 && dy == 0.0)
            return 0.0;
        double deg = std::atan2(dy * ra, dx * rb) * 180.0 / M_PI;
        return deg < 0 ? deg + 360.0 : deg;
    };
    const double s = param(a);
    double span = param(b) - s;
    if (span <= 0.0)
        span += 360.0;
    return {s, span};
}

void arc(QPainter &p, int x1, int y1, int x2, int y2, QPoint a, QPoint b)
{
    if (x1 == x2 || y1 == y2)
        return;
    const ArcAngles ang = arcAngles(x1, y1, x2, y2, a, b);
    p.drawArc(outlineBox(x1, y1, x2, y2), int(std::lround(ang.start * 16)),
              int(std::lround(ang.span * 16)));
}

void drawText(QPainter &p, const QString &text, int left, int top, int right, int bottom,
              unsigned flags)
{
    if (text.isEmpty() || right <= left || bottom <= top)
        return;
    int qtFlags = (flags & DT_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft;
    qtFlags |= (flags & DT_SINGLELINE) && (flags & DT_VCENTER) ? Qt::AlignVCenter : Qt::AlignTop;
    QString shown = text;
    if (flags & DT_SINGLELINE) {
        shown.remove(QLatin1Char('\r'));
        shown.remove(QLatin1Char('\n'));
    } else {
        shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    const QRect box(left, top, right - left, bottom - top);
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    p.drawText(box, qtFlags | Qt::TextDontClip, shown);
    p.restore();
}

int textHeight(const QPainter &p, const QString &text)
{
    Q_UNUSED(text);
    // GDI's extent of a string is one line high whatever the string holds.
    return QFontMetrics(p.font()).height();
}

int textWidth(const QPainter &p, const QString &text)
{
    return QFontMetrics(p.font()).horizontalAdvance(text);
}

} // namespace gdi
