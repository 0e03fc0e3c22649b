#include "board/TBoardItem.h"

#include "board/GdiDraw.h"
#include "platform/DrawUnits.h"
#include "board/TBoardItems.h"
#include "board/TBoardLink.h"

#include <QPainter>
#include <QPaintDevice>
#include <algorithm>

namespace {

// Marks are red ink: colour value 255 (0x00BBGGRR), pen 2 wide.
const QColor kMarkRed = fromColorValue(255);
const QString kMarkFont = QStringLiteral("굴림체");
constexpr int kMarkPoints = 10;
constexpr int kSignPoints = 16;

// Coordinates come from stored records and may be anything. The geometry is worked out in
// 64 bits and points are kept within a range the rasteriser handles; on any real page
// nothing is changed by this.
constexpr qint64 kCoordLimit = qint64(1) << 26;
int clampCoord(qint64 v)
{
    return int(std::clamp(v, -kCoordLimit, kCoordLimit));
}
QPoint pt(qint64 x, qint64 y)
{
    return QPoint(clampCoord(x), clampCoord(y));
}

// Teeth 8 wide and 4 high standing on the bottom edge, from x0 while x < R. Teeth entirely
// outside the device are skipped (same pixels, and a huge stored width cannot stall).
void sawtooth(QPainter &p, qint64 x0, qint64 R, qint64 B)
{
    qint64 x = x0;
    if (const QPaintDevice *dev = p.device()) {
        const qint64 firstVisible = -16;
        if (x < firstVisible)
            x += (firstVisible - x) / 8 * 8;
        R = std::min<qint64>(R, qint64(dev->width()) + 16);
    }
    for (; x < R; x += 8)
        gdi::path(p, {pt(x, B), pt(x + 4, B - 4), pt(x + 8, B)});
}

} // namespace

bool TBoardItem::PtInItem(QPoint Point) const
{
    const auto [x1, x2] = std::minmax(FLeft, FRight);
    const auto [y1, y2] = std::minmax(FTop, FBottom);
    return Point.x() >= x1 && Point.x() <= x2 && Point.y() >= y1 && Point.y() <= y2;
}

std::int32_t TBoardItem::NumberShown(const QString &text)
{
    if (text.isEmpty())
        return 1;
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    if (i < text.size() && text[i] == u'(')
        ++i;
    qint64 number = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        number = std::min<qint64>(number * 10 + (text[i].unicode() - u'0'), INT32_MAX);
    return std::int32_t(number);
}

void TBoardItem::Changed()
{
    if (FBoard)
        FBoard->RedrawBoard();
}

#define MARU_SETTER(Name, Type, Field)            \
    void TBoardItem::Set##Name(Type v)            \
    {                                             \
        if (Field == v)                           \
            return;                               \
        Field = v;                                \
        Changed();                                \
    }

MARU_SETTER(Left, std::int32_t, FLeft)
MARU_SETTER(Top, std::int32_t, FTop)
MARU_SETTER(Right, std::int32_t, FRight)
MARU_SETTER(Bottom, std::int32_t, FBottom)
MARU_SETTER(FontSize, std::int32_t, FFontSize)
MARU_SETTER(FontName, const QString &, FFontName)
MARU_SETTER(FontColor, std::int32_t, FFontColor)
MARU_SETTER(Text, const QString &, FText)
MARU_SETTER(DrawTool, TDrawTool, FDrawTool)
MARU_SETTER(ReportPoint, const QString &, FReportPoint)
#undef MARU_SETTER

void TBoardItem::SetBounds(std::int32_t ALeft, std::int32_t ATop, std::int32_t ARight,
                           std::int32_t ABottom)
{
    if (!FBoard) {
        FLeft = ALeft;
        FTop = ATop;
        FRight = ARight;
        FBottom = ABottom;
        return;
    }
    TBoardItems &items = FBoard->Items();
    items.BeginUpdate();
    try {
        SetLeft(ALeft);
        SetTop(ATop);
        SetRight(ARight);
        SetBottom(ABottom);
    } catch (...) {
        items.EndUpdate();
        Changed();
        throw;
    }
    items.EndUpdate();
    Changed();
}

void TBoardItem::Draw(QPainter &Canvas)
{
    QPainter &p = Canvas;
    // 1. Red pen 2 wide, clear brush, red 10-point fixed-width Gulim.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(kMarkRed, 2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.setFont(gdi::font(kMarkFont, kMarkPoints));

    // 2. The notation, from the stored values as they are.
    const qint64 L = FLeft, T = FTop, R = FRight, B = FBottom;
    const qint64 W = R - L, H = B - T;
    const qint64 cx = L + W / 2, cy = T + H / 2;
    const qint64 q1 = L + W / 4, q3 = L + 3 * (W / 4);
    const qint64 ya = cy - (cy - T) / 2, yb = cy + (B - cy) / 2;
    qint64 textTop = T;
    auto text = [&](const QString &s, unsigned flags) {
        gdi::drawText(p, s, clampCoord(L), clampCoord(textTop), clampCoord(R), clampCoord(B), flags);
    };
    auto arc = [&](qint64 x1, qint64 y1, qint64 x2, qint64 y2, QPoint a, QPoint b) {
        gdi::arc(p, clampCoord(x1), clampCoord(y1), clampCoord(x2), clampCoord(y2), a, b);
    };
    auto ellipse = [&](qint64 x1, qint64 y1, qint64 x2, qint64 y2) {
        gdi::ellipse(p, clampCoord(x1), clampCoord(y1), clampCoord(x2), clampCoord(y2));
    };
    using gdi::path;

    // 3. The figure of the kind, with the text it draws itself.
    switch (FDrawTool) {
    case TDrawTool::dtNone:
    case TDrawTool::dtSelect:
        break;
    case TDrawTool::dt11:
        path(p, {pt(L, T), pt(cx, B), pt(R, T)});
        break;
    case TDrawTool::dt12:
        path(p, {pt(q1, T), pt(cx, B), pt(q3, T)});
        path(p, {pt(L, T + 8), pt(R, T + 8)});
        path(p, {pt(L, T + 12), pt(R, T + 12)});
        break;
    case TDrawTool::dt13:
        // A kind no tool creates: the left stroke of dt12's V, crossed by the same two lines.
        path(p, {pt(q1, T), pt(cx, B)});
        path(p, {pt(L, T + 8), pt(R, T + 8)});
        path(p, {pt(L, T + 12), pt(R, T + 12)});
        break;
    case TDrawTool::dt14:
        path(p, {pt(L, cy - 5), pt(L + 5, cy), pt(R - 5, cy), pt(R, cy - 5)});
        text(FText, gdi::DT_CENTER);
        break;
    case TDrawTool::dt15:
        path(p, {pt(L, B), pt(cx, T), pt(R, B)});
        textTop = B - gdi::textHeight(p, FText);
        text(FText, gdi::DT_CENTER);
        break;
    case TDrawTool::dt16:
        path(p, {pt(L, cy - 2), pt(R, cy - 2)});
        path(p, {pt(L, cy + 2), pt(R, cy + 2)});
        break;
    case TDrawTool::dt17:
        path(p, {pt(L, B - 6), pt(L + 3, B - 3), pt(cx - 3, B - 3), pt(cx, B), pt(cx + 3, B - 3),
                 pt(R - 3, B - 3), pt(R, B - 6)});
        text(FText, gdi::DT_CENTER);
        break;
    case TDrawTool::dt18:
        // An ellipse round the letters, and a curl of three loops rising to the upper right,
        // each a three-quarter circle of radius 10, from its rightmost point to its lowest.
        ellipse(L, T + 40, R, B);
        arc(cx - 10, T + 20, cx + 10, T + 40, pt(cx + 20, T + 30), pt(cx, T + 40));
        arc(cx, T + 10, cx + 20, T + 30, pt(cx + 30, T + 20), pt(cx + 10, T + 30));
        arc(cx + 10, T, cx + 30, T + 20, pt(cx + 40, T + 10), pt(cx + 20, T + 20));
        break;
    case TDrawTool::dt21:
        ellipse(L, T, R, B);
        text(FText, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
        break;
    case TDrawTool::dt22:
        arc(L, T, R, B, pt(R, T + 15), pt(L, T + 15));
        break;
    case TDrawTool::dt23:
        arc(L, T + 4, R, B, pt(R, T + 15), pt(L, T + 15));
        path(p, {pt(cx - 2, T), pt(cx - 2, T + 10)});
        path(p, {pt(cx + 2, T), pt(cx + 2, T + 10)});
        break;
    case TDrawTool::dt24:
        arc(L, T, cx, B, pt(L, cy), pt(cx, cy));
        arc(cx, T, R, B, pt(R, cy), pt(cx, cy));
        break;
    case TDrawTool::dt25:
        path(p, {pt(R, T), pt(R, ya), pt(L, ya), pt(L, yb), pt(R, yb), pt(R, B)});
        break;
    case TDrawTool::dt26:
        path(p, {pt(L, T), pt(L, ya), pt(R, ya), pt(R, yb), pt(L, yb), pt(L, B)});
        break;
    case TDrawTool::dt27:
        ellipse(L, T + 8, L + H, B);
        path(p, {pt(L + H / 2, T + 8), pt(L + H / 2, T), pt(R - 4, T), pt(R - 4, T + 8)});
        path(p, {pt(R - 8, T + 4), pt(R - 4, T + 8), pt(R, T + 4)});
        break;
    case TDrawTool::dt31:
        path(p, {pt(L, B), pt(cx, B), pt(cx, T), pt(R, T)});
        break;
    case TDrawTool::dt32:
        path(p, {pt(L + 10, B), pt(L, B), pt(L, cy), pt(R, cy), pt(R, T + 4), pt(R - 10, T + 4),
                 pt(R - 6, T)});
        path(p, {pt(R - 10, T + 4), pt(R - 6, T + 8)});
        break;
    case TDrawTool::dt33:
        path(p, {pt(L, T), pt(R, cy), pt(L, B)});
        break;
    case TDrawTool::dt34:
        arc(L, T, R, B, pt(L + 10, T), pt(L + 10, B));
        break;
    case TDrawTool::dt35:
        path(p, {pt(L, T), pt(R, T), pt(R, cy), pt(L, cy), pt(L, B), pt(R, B)});
        break;
    case TDrawTool::dt41:
        gdi::rectangle(p, clampCoord(L), clampCoord(T), clampCoord(R), clampCoord(B));
        text(FText, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
        break;
    case TDrawTool::dt42:
        path(p, {pt(L, T), pt(cx, cy), pt(R, T)});
        path(p, {pt(L, B - 4), pt(R, B - 4)});
        path(p, {pt(L, B), pt(R, B)});
        text(FText, gdi::DT_CENTER | gdi::DT_SINGLELINE);
        break;
    case TDrawTool::dt43:
        sawtooth(p, L, R, B);
        break;
    case TDrawTool::dt44:
    case TDrawTool::dt45:
        SetText(FDrawTool == TDrawTool::dt44 ? QStringLiteral("?") : QStringLiteral("◎"));
        p.setFont(gdi::font(kMarkFont, kSignPoints, true));
        text(FText, gdi::DT_LEFT);
        sawtooth(p, L + gdi::textWidth(p, FText), R, B);
        break;
    case TDrawTool::dt46:
        path(p, {pt(L, T), pt(R, T)});
        break;
    case TDrawTool::dtText:
        if (FText.isEmpty())
            SetText(QStringLiteral("input Text"));
        text(FText, gdi::DT_LEFT);
        break;
    case TDrawTool::dtNumber:
        if (FText.isEmpty())
            SetText(QStringLiteral("(1)"));
        text(FText, gdi::DT_LEFT);
        break;
    case TDrawTool::dtLeft:
        arc(L, T, R, B, pt(cx, T), pt(cx, B));
        break;
    case TDrawTool::dtRight:
        arc(L, T, R, B, pt(cx, B), pt(cx, T));
        break;
    }

    // 4. The report point from the text rectangle's top-left corner.
    text(FReportPoint, gdi::DT_LEFT);

    // 5. The common text rule for the kinds that do not show their text themselves.
    if (!drawToolInfo(FDrawTool).drawsOwnText())
        text(FText, gdi::DT_CENTER);
}
