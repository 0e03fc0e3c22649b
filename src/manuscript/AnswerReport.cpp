/*
 * Lays out the answer print's template in code and fills its print records. The constructor adds
 * three master-data bands, all bound to one source over cdPrint. The fill methods empty and refill
 * cdPrint, and showBand leaves one band visible. fillFromSheet chooses both the fill and the band
 * from the sheet's kind.
 */
#include "manuscript/AnswerReport.h"

#include "records/FieldLists.h"
#include "platform/Jpeg.h"
#include "platform/MaruError.h"

namespace {

constexpr qreal kMargin = 36;

QFont gulimChe14()
{
    QFont f(QStringLiteral("굴림체"));
    f.setPointSize(14);
    // If the named family is missing, the style hint steers font matching towards a fixed-pitch
    // substitute.
    f.setStyleHint(QFont::TypeWriter);
    return f;
}

QFont arial10()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

// Band places of the template; boxes inside a band are placed relative to its top.
constexpr qreal kBand1Top = 0, kBand1Height = 40;
// The band tops are page positions in the template, and each box subtracts its band's top. For
// example, the picture at 116 in band 3, which starts at 108, sits 8 below the band's top.
constexpr qreal kBand2Top = 68, kBand2Height = 20;
constexpr qreal kBand3Top = 108, kBand3Height = 916;

} // namespace

// m_source is built on cdPrint. This works because cdPrint is declared before m_source and so is
// constructed first.
AnswerReport::AnswerReport()
    : cdPrint(FieldLists::answerPrint()), m_source(cdPrint)
{
    Report.setTitle(QStringLiteral("답안"));
    Report.setMargins(kMargin, kMargin, kMargin, kMargin);

    // A manuscript row: boxes L1 … L20 side by side, the hanging column L21 after them.
    Report::Band &grid = Report.addBand(QStringLiteral("MasterData1"), Report::BandKind::MasterData, kBand1Height);
    grid.data = &m_source;
    for (int n = 1; n <= 20; ++n) {
        Report::TextBox box;
        box.name = QStringLiteral("L%1").arg(n);
        // Box n starts at x = 72 + 30·(n−1), so L1 is at 72 and L20 at 642. L20 ends at 672, where
        // L21 begins.
        box.rect = QRectF(72 + 30 * (n - 1), 4 - kBand1Top, 30, 28);
        box.text = QStringLiteral("[L%1]").arg(n);
        box.font = gulimChe14();
        box.alignment = Qt::AlignBottom | (n == 1 ? Qt::AlignHCenter : Qt::AlignLeft);
        box.frame = Report::Frame::all(Qt::red, 1);
        grid.texts.append(box);
    }
    Report::TextBox hanging;
    hanging.name = QStringLiteral("L21");
    hanging.rect = QRectF(672, 4 - kBand1Top, 30, 28);
    hanging.text = QStringLiteral("[L21]");
    hanging.font = gulimChe14();
    hanging.alignment = Qt::AlignLeft | Qt::AlignBottom;
    // Unlike L1 … L20, the hanging box gets no frame.
    grid.texts.append(hanging);

    // A text line of a blank-page answer.
    Report::Band &text = Report.addBand(QStringLiteral("MasterData2"), Report::BandKind::MasterData, kBand2Height);
    text.data = &m_source;
    // Stretch lets the band grow past its height of 20 when a wrapped line needs more room.
    text.stretch = true;
    Report::TextBox line;
    line.name = QStringLiteral("LText");
    line.rect = QRectF(36, kBand2Top - kBand2Top, 680, 20);
    line.text = QStringLiteral("[LText]");
    line.font = arial10();
    line.alignment = Qt::AlignLeft | Qt::AlignTop;
    line.wordWrap = true;
    text.texts.append(line);

    // A scanned page.
    Report::Band &scan = Report.addBand(QStringLiteral("MasterData3"), Report::BandKind::MasterData, kBand3Height);
    scan.data = &m_source;
    Report::PictureBox picture;
    picture.name = QStringLiteral("LImage");
    picture.rect = QRectF(36, 116 - kBand3Top, 680, 904);
    picture.field = QStringLiteral("LImage");
    picture.keepAspect = true;
    scan.pictures.append(picture);

    // No band is shown until a kind is chosen through showBand, which fillFromSheet calls.
    showBand(0);
}

void AnswerReport::showBand(int kind)
{
    // The bands are found by the names MasterData1 … 3. A kind outside 1 … 3 matches none of them,
    // so all three are hidden.
    for (int k = 1; k <= 3; ++k)
        Report.band(QStringLiteral("MasterData%1").arg(k))->visible = k == kind;
}

void AnswerReport::fillGrid(const AnswerSheet::GridCells &grid)
{
    cdPrint.emptyDataSet();
    for (int r = 0; r < grid.rowCount(); ++r) {
        cdPrint.append();
        for (int c = 1; c <= AnswerSheet::kStoredColumns; ++c)
            cdPrint.field(c - 1).setText(grid.cell(r, c));
        cdPrint.post();
    }
}

void AnswerReport::fillText(const QStringList &lines)
{
    cdPrint.emptyDataSet();
    const int field = cdPrint.fieldNo(u"LText");
    for (const QString &l : lines) {
        cdPrint.append();
        cdPrint.field(field).setText(l);
        cdPrint.post();
    }
}

void AnswerReport::fillScans(const QList<QByteArray> &jpegPages)
{
    // Decode every page before anything changes: a page that is not JPEG ends the print here.
    // The records keep the checked JPEG data, which the report decodes again as it draws a
    // page, so a long answer never holds all its pages as bitmaps at once.
    for (const QByteArray &page : jpegPages)
        Jpeg::decode(page);
    cdPrint.emptyDataSet();
    const int field = cdPrint.fieldNo(u"LImage");
    for (const QByteArray &page : jpegPages) {
        cdPrint.append();
        cdPrint.field(field).setBytes(page);
        cdPrint.post();
    }
}

void AnswerReport::fillFromSheet(const RecordSet &sheet)
{
    const int kind = AnswerSheet::sheetKind(sheet);
    switch (kind) {
    // Kind 0 prints as a grid. An empty sheet gives an empty GridCells and therefore no rows.
    case 0:
    case AnswerSheet::Grid: {
        // Because sheet is const, each case moves the cursor of its own copy with first() and
        // next().
        RecordSet copy;
        copy.copyFrom(sheet);
        copy.first();
        fillGrid(copy.isEmpty() ? AnswerSheet::GridCells() : AnswerSheet::gridFromSheet(copy));
        showBand(AnswerSheet::Grid);
        break;
    }
    case AnswerSheet::Blank: {
        RecordSet copy;
        copy.copyFrom(sheet);
        copy.first();
        // Only the first record's LText is printed, split into one record per line.
        fillText(AnswerSheet::splitLines(copy.field(u"LText").asText()));
        showBand(AnswerSheet::Blank);
        break;
    }
    case AnswerSheet::Scan: {
        RecordSet copy;
        copy.copyFrom(sheet);
        const int image = copy.fieldNo(u"LImage");
        QList<QByteArray> pages;
        for (copy.first(); !copy.eof(); copy.next())
            pages.append(copy.field(image).asBytes());
        fillScans(pages);
        showBand(AnswerSheet::Scan);
        break;
    }
    default:
        throw MaruError(QStringLiteral("알 수 없는 답안 종류입니다 (NType %1).").arg(kind));
    }
}
