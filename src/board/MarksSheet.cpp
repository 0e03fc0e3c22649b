#include "board/MarksSheet.h"

#include "board/GdiDraw.h"
#include "board/TBoardItem.h"

#include <QPainter>

namespace {

constexpr int kColumns = 4;
constexpr int kCellW = 300;
constexpr int kCellH = 130;
constexpr int kLabelH = 34;

struct Sample {
    TDrawTool tool;
    int w, h;
    const char *text;
    const char *reportPoint;
};

// A sample for each kind: box size, text and report point to show.
constexpr Sample kSamples[] = {
    {TDrawTool::dtNone, 120, 60, "", ""},
    {TDrawTool::dtSelect, 120, 60, "", ""},
    {TDrawTool::dt11, 60, 40, "", ""},
    {TDrawTool::dt12, 60, 40, "", ""},
    {TDrawTool::dt13, 60, 40, "", ""},
    {TDrawTool::dt14, 120, 50, "고쳐", "-2"},
    {TDrawTool::dt15, 40, 40, ",", ""},
    {TDrawTool::dt16, 120, 30, "", ""},
    {TDrawTool::dt17, 120, 40, "넣을 말", ""},
    {TDrawTool::dt18, 80, 70, "", "-1"},
    {TDrawTool::dt21, 60, 40, "생", ""},
    {TDrawTool::dt22, 80, 30, "", ""},
    {TDrawTool::dt23, 80, 34, "", ""},
    {TDrawTool::dt24, 100, 30, "", ""},
    {TDrawTool::dt25, 60, 60, "", ""},
    {TDrawTool::dt26, 60, 60, "", ""},
    {TDrawTool::dt27, 120, 40, "", ""},
    {TDrawTool::dt31, 100, 40, "", ""},
    {TDrawTool::dt32, 100, 50, "", ""},
    {TDrawTool::dt33, 40, 50, "", ""},
    {TDrawTool::dt34, 40, 60, "", ""},
    {TDrawTool::dt35, 100, 50, "", ""},
    {TDrawTool::dt41, 80, 30, "위치", "-1"},
    {TDrawTool::dt42, 80, 40, "!", ""},
    {TDrawTool::dt43, 120, 20, "", ""},
    {TDrawTool::dt44, 120, 30, "", ""},
    {TDrawTool::dt45, 120, 30, "", ""},
    {TDrawTool::dt46, 120, 20, "", ""},
    {TDrawTool::dtText, 120, 40, "", ""},
    {TDrawTool::dtNumber, 60, 20, "(3)", ""},
    {TDrawTool::dtLeft, 40, 60, "", ""},
    {TDrawTool::dtRight, 40, 60, "", ""},
};
static_assert(std::size(kSamples) == kDrawToolCount, "a sample for every kind");

} // namespace

QImage renderMarksSheet()
{
    const int rows = (kDrawToolCount + kColumns - 1) / kColumns;
    QImage sheet(kColumns * kCellW, rows * kCellH, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    const QFont labelFont = gdi::font(QStringLiteral("굴림"), 9);
    for (int i = 0; i < kDrawToolCount; ++i) {
        const Sample &s = kSamples[i];
        const TDrawToolInfo &info = drawToolInfo(s.tool);
        const int x0 = (i % kColumns) * kCellW, y0 = (i / kColumns) * kCellH;

        p.save();
        p.setPen(QColor(160, 160, 160));
        p.setBrush(Qt::NoBrush);
        p.drawRect(x0, y0, kCellW - 1, kCellH - 1);
        p.setPen(Qt::black);
        p.setFont(labelFont);
        const QString hint = info.hint ? QString::fromUtf8(info.hint) : QStringLiteral("(no button)");
        p.drawText(QRect(x0 + 4, y0 + 2, kCellW - 8, kLabelH), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   QStringLiteral("%1 %2 - %3\n%4").arg(i).arg(QString::fromLatin1(info.name),
                                                            QString::fromUtf8(info.figure), hint));
        p.restore();

        TBoardItem item;
        const int L = x0 + (kCellW - s.w) / 2;
        const int T = y0 + kLabelH + 20;
        item.SetBounds(L, T, L + s.w, T + s.h);
        item.SetDrawTool(s.tool);
        item.SetText(QString::fromUtf8(s.text));
        item.SetReportPoint(QString::fromUtf8(s.reportPoint));

        p.save();
        p.setPen(QPen(QColor(200, 200, 255), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(L, T, s.w - 1, s.h - 1));
        p.restore();

        p.save();
        item.Draw(p);
        p.restore();
    }
    return sheet;
}
