#pragma once

#include <QFont>
#include <QPoint>
#include <QString>

class QPainter;

// The marks were designed on a GDI canvas. These helpers give each GDI call its meaning on
// a QPainter; every mark is drawn through them and nothing else.
//
// How GDI maps onto QPainter here (painting is never antialiased, so pixels are exact):
// - Coordinates are integer board pixels, passed on unchanged.
// - MoveTo/LineTo paths become one drawPolyline with a flat-capped, round-joined pen. A
//   flat cap stops the stroke exactly at the end point, which gives LineTo's rule that the
//   last point is not painted (for a 2-wide pen on a horizontal line from (x1, y) to
//   (x2, y): columns x1 .. x2-1, rows y-1 and y).
// - Shapes with a bounding box (Rectangle, Ellipse, Arc) are end-exclusive in GDI: the box
//   (x1, y1, x2, y2) covers x1 .. x2-1. The outline is therefore stroked on the QRectF
//   (x1, y1, x2-x1-1, y2-y1-1) of the normalised box; a one-pixel pen then paints exactly
//   GDI's pixels, a wider pen grows around that outline.
// - Arc runs counter-clockwise on the screen from the ray (box centre -> A) to the ray
//   (box centre -> B). Qt's angles are counter-clockwise too, but measured on the ellipse's
//   parameter, so each ray is converted: t = atan2(-dy * a, dx * b) for radii a, b. Start
//   and end on the same ray draw the whole ellipse, as GDI does.
// - DrawText flags: 0 -> top-left, lines broken at line breaks; DT_CENTER -> centred across
//   at the top, several lines; DT_SINGLELINE -> line breaks do not break (they are dropped);
//   DT_VCENTER (with DT_SINGLELINE) -> centred down. Text is clipped to the rectangle and
//   never word-wrapped; an empty or inverted rectangle shows nothing.
// - Fonts are sized in pixels as GDI does for a 96-dpi screen (pointsToPixels of
//   platform/DrawUnits.h: 10 pt -> 13 px, 16 pt -> 21 px), so a mark looks the same on the
//   window, in an image and in a print.
namespace gdi {

constexpr unsigned DT_LEFT = 0x00;
constexpr unsigned DT_CENTER = 0x01;
constexpr unsigned DT_VCENTER = 0x04;
constexpr unsigned DT_SINGLELINE = 0x20;

// Integer division truncating toward zero, as the marks' geometry uses it.
constexpr int div(int a, int b) { return a / b; }

QFont font(const QString &family, int points, bool bold = false);

void path(QPainter &p, std::initializer_list<QPoint> points);
void rectangle(QPainter &p, int x1, int y1, int x2, int y2);
void ellipse(QPainter &p, int x1, int y1, int x2, int y2);
void arc(QPainter &p, int x1, int y1, int x2, int y2, QPoint a, QPoint b);

// Qt start and span angles (degrees, counter-clockwise) for a GDI arc; exposed for tests.
struct ArcAngles {
    double start;
    double span;
};
ArcAngles arcAngles(int x1, int y1, int x2, int y2, QPoint a, QPoint b);

void drawText(QPainter &p, const QString &text, int left, int top, int right, int bottom,
              unsigned flags);
int textHeight(const QPainter &p, const QString &text);
int textWidth(const QPainter &p, const QString &text);

} // namespace gdi
