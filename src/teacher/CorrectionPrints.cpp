#include "teacher/CorrectionPrints.h"

#include "platform/Fonts.h"
#include "platform/Jpeg.h"
#include "platform/MaruError.h"
#include "records/AnswerSheet.h"
#include "records/FieldLists.h"
#include "teacher/ScoreSheet.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QTextLayout>
#include <QTextOption>

namespace {

constexpr qreal kMargin = 36;
constexpr qreal kLeft = kMargin;
constexpr qreal kScoreRowHeight = 20;
constexpr qreal kPointColumn = 96;
// Blank between a framed column and its text.
constexpr QMarginsF kInside(3, 3, 3, 3);
// A corrected page: its picture, and its comment in a column beside it.
const QRectF kPagePicture(kLeft, 0, 464, 792);
const QRectF kCommentColumn(kLeft + 464, 0, 220, 792);
constexpr int kCommentPixels = 12;
// The whole width of the print, where a long page comment goes on after its page.
constexpr qreal kFullWidth = 684;
constexpr qreal kContinuedLineHeight = 16;
// Lines are broken a little short of their box, so that a printer's font measuring a hair
// wider never breaks a line again and pushes the last one out of the box.
constexpr int kWrapSlack = 4;

QFont gulimChe(int pixels)
{
    return gulimCheFont(pixels);
}

Report::TextBox box(const QString &name, const QRectF &rect, const QString &text, const QFont &font,
                    Qt::Alignment alignment, bool framed)
{
    Report::TextBox b;
    b.name = name;
    b.rect = rect;
    b.text = text;
    b.font = font;
    b.alignment = alignment;
    if (framed)
        b.frame = Report::Frame::all(Qt::black, 1);
    return b;
}

// The scoring table: a header row and the eight rows of the screen's sheet, rows 20 high; the
// score of row n is the variable pn.
void addScoringTable(Report::Band &band, qreal top, qreal criterionWidth)
{
    const QFont font = gulimChe(12);
    const QFont bold = gulimCheFont(12, true);
    const qreal x0 = kLeft;
    const qreal x1 = x0 + criterionWidth;
    const qreal x2 = x1 + kPointColumn;
    for (int row = 0; row < int(kScoreRows.size()); ++row) {
        const qreal y = top + row * kScoreRowHeight;
        const bool header = row == 0;
        const QString criterion = header ? QString::fromUtf8(kScoreRows[0].criterion) : CorrectionPrints::printedCriterion(row);
        const QString points = QString::fromUtf8(kScoreRows[size_t(row)].points);
        const QString score = header ? QStringLiteral("점수") : QStringLiteral("[p%1]").arg(row);
        const Qt::Alignment middle = Qt::AlignVCenter;
        band.texts.append(box(QStringLiteral("Criterion%1").arg(row), QRectF(x0, y, criterionWidth, kScoreRowHeight),
                              criterion, header ? bold : font, (header ? Qt::AlignHCenter : Qt::AlignLeft) | middle, true));
        band.texts.append(box(QStringLiteral("Points%1").arg(row), QRectF(x1, y, kPointColumn, kScoreRowHeight), points,
                              header ? bold : font, Qt::AlignHCenter | middle, true));
        band.texts.append(box(QStringLiteral("Score%1").arg(row), QRectF(x2, y, kPointColumn, kScoreRowHeight), score,
                              header ? bold : font, Qt::AlignHCenter | middle, true));
    }
}

// A text's lines with CR LF and CR read as line breaks, a final break opening no line.
QString normalizedLines(const QString &text)
{
    QString n = text;
    n.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    n.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (n.endsWith(QLatin1Char('\n')))
        n.chop(1);
    return n;
}

// One line of a text as a box `width` wide shows it, and where it starts in the text.
struct WrappedLine {
    QString text;
    qsizetype start;
};

// The lines a word-wrapping box shows (breaking inside a word too long for a line), each with
// its place in normalizedLines(text).
QList<WrappedLine> wrapLines(const QString &text, const QFont &font, int width)
{
    const QString all = normalizedLines(text);
    QList<WrappedLine> lines;
    if (all.isEmpty())
        return lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qsizetype start = 0;
    for (const QString &paragraph : all.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            lines.append({QString(), start});
        } else {
            QTextLayout layout(paragraph, font);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(qMax(1, width));
                lines.append({paragraph.mid(line.textStart(), line.textLength()), start + line.textStart()});
            }
            layout.endLayout();
        }
        start += paragraph.size() + 1;
    }
    return lines;
}

QByteArray pngOf(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

CorrectionPrints::CorrectionPrints()
    : cdPrint(FieldLists::correctionPrint())
    , cdPrint2(FieldLists::commentPrint())
    , m_source(cdPrint)
    , m_source2(cdPrint2)
{
    buildAnswerReport();
    buildCorrectionReport();
}

QString CorrectionPrints::printedCriterion(int row)
{
    const ScoreRow &r = kScoreRows[size_t(row)];
    const QString text = QString::fromUtf8(r.criterion);
    if (r.kind == ScoreRowKind::Score)
        return QStringLiteral("    ") + text.mid(1);
    return QStringLiteral("   ") + text;
}

void CorrectionPrints::buildAnswerReport()
{
    Report.setTitle(QStringLiteral("답안"));
    Report.setMargins(kMargin, kMargin, kMargin, kMargin);
    const QFont font = gulimChe(13);

    // A grid line: 21 cells of 26 by 24, then the comment column.
    Report::Band &grid = Report.addBand(QStringLiteral("MasterData1"), Report::BandKind::MasterData, 24);
    grid.data = &m_source;
    for (int n = 1; n <= 21; ++n)
        grid.texts.append(box(QStringLiteral("L%1").arg(n), QRectF(kLeft + 26 * (n - 1), 0, 26, 24),
                              QStringLiteral("[L%1]").arg(n), font, Qt::AlignCenter, true));
    grid.texts.append(box(QStringLiteral("LC1"), QRectF(kLeft + 21 * 26, 0, 156, 24), QStringLiteral("[LC]"), font,
                          Qt::AlignLeft | Qt::AlignVCenter, true));

    // A text line of a blank page.
    // A line as the pupil broke it is often a whole paragraph: the band grows to hold it.
    Report::Band &text = Report.addBand(QStringLiteral("MasterData2"), Report::BandKind::MasterData, 20);
    text.data = &m_source;
    text.stretch = true;
    Report::TextBox lineFrame = box(QStringLiteral("LTextFrame"), QRectF(kLeft, 0, 548, 20), QString(), font,
                                    Qt::AlignLeft, true);
    lineFrame.wordWrap = true; // grows with its text
    text.texts.append(lineFrame);
    Report::TextBox line = box(QStringLiteral("LText"), QRectF(kLeft + 3, 0, 548 - 6, 20), QStringLiteral("[LText]"),
                               font, Qt::AlignLeft | Qt::AlignVCenter, false);
    line.wordWrap = true;
    text.texts.append(line);
    Report::TextBox comment = box(QStringLiteral("LC2"), QRectF(kLeft + 548, 0, 156, 20), QStringLiteral("[LC]"), font,
                                  Qt::AlignLeft | Qt::AlignVCenter, true);
    comment.wordWrap = true; // grows with the line beside it
    text.texts.append(comment);

    // A scanned page with an empty column beside it.
    Report::Band &scan = Report.addBand(QStringLiteral("MasterData3"), Report::BandKind::MasterData, 744);
    scan.data = &m_source;
    Report::PictureBox page;
    page.name = QStringLiteral("LImage");
    page.rect = QRectF(kLeft, 0, 548, 740);
    page.field = QStringLiteral("LImage");
    page.frame = Report::Frame::all(Qt::black, 1);
    scan.pictures.append(page);
    scan.texts.append(box(QStringLiteral("LC3"), QRectF(kLeft + 548, 0, 156, 740), QString(), font, Qt::AlignLeft, true));

    // Two empty boxes, then the scoring table with empty scores.
    Report::Band &summary = Report.addBand(QStringLiteral("ReportSummary1"), Report::BandKind::Summary,
                                           164 + 8 + kScoreRowHeight * kScoreRows.size());
    summary.texts.append(box(QStringLiteral("Memo1"), QRectF(kLeft, 0, 548, 164), QString(), font, Qt::AlignLeft, true));
    summary.texts.append(box(QStringLiteral("Memo2"), QRectF(kLeft + 548, 0, 156, 164), QString(), font, Qt::AlignLeft, true));
    addScoringTable(summary, 164 + 8, 520);

    Report.setVariableHandler([this](const QString &name) -> std::optional<QString> { return ReportGetValue(name); });
    for (int k = 1; k <= 3; ++k)
        Report.band(QStringLiteral("MasterData%1").arg(k))->visible = false;
}

void CorrectionPrints::buildCorrectionReport()
{
    Report2.setTitle(QStringLiteral("첨삭"));
    Report2.setMargins(kMargin, kMargin, kMargin, kMargin);
    const QFont font = gulimChe(13);

    // Each corrected page with its comment.
    Report::Band &pages = Report2.addBand(QStringLiteral("MasterData1"), Report::BandKind::MasterData, 796);
    pages.data = &m_pages;
    Report::PictureBox picture;
    picture.name = QStringLiteral("LImage");
    picture.rect = kPagePicture;
    picture.field = QStringLiteral("LImage");
    picture.keepAspect = true;
    picture.frame = Report::Frame::all(Qt::black, 1);
    pages.pictures.append(picture);
    // The comment column is framed; its text keeps a little blank inside the frame.
    pages.texts.append(box(QStringLiteral("LTextFrame"), kCommentColumn, QString(), gulimChe(kCommentPixels),
                           Qt::AlignLeft, true));
    Report::TextBox comment = box(QStringLiteral("LText"), kCommentColumn.marginsRemoved(kInside),
                                  QStringLiteral("[LText]"), gulimChe(kCommentPixels), Qt::AlignLeft | Qt::AlignTop,
                                  false);
    comment.wordWrap = true;
    pages.texts.append(comment);

    // What of a page comment its column does not hold, right after the page, line by line.
    Report::Band &continued = Report2.addBand(QStringLiteral("DetailData1"), Report::BandKind::MasterData,
                                              kContinuedLineHeight);
    continued.data = &m_continued;
    continued.master = QStringLiteral("MasterData1");
    continued.detailRows = [this](int page) { return m_continuedOf.value(page); };
    continued.texts.append(box(QStringLiteral("LTextContinued"), QRectF(kLeft + 3, 0, kFullWidth - 6, kContinuedLineHeight),
                               QStringLiteral("[L1]"), gulimChe(kCommentPixels), Qt::AlignLeft | Qt::AlignVCenter, false));

    // The overall comment, line by line, between an 8-high header and a 2-high footer.
    Report::Band &header = Report2.addBand(QStringLiteral("ColumnHeader1"), Report::BandKind::ColumnHeader, 8);
    header.texts.append(box(QStringLiteral("Memo3"), QRectF(kLeft, 0, 684, 8), QString(), font, Qt::AlignLeft, false));
    Report::Band &lines = Report2.addBand(QStringLiteral("MasterData2"), Report::BandKind::MasterData, 20);
    lines.data = &m_source2;
    lines.texts.append(box(QStringLiteral("L1"), QRectF(kLeft, 0, 684, 20), QStringLiteral("[L1]"), font,
                           Qt::AlignLeft | Qt::AlignVCenter, false));
    Report::Band &footer = Report2.addBand(QStringLiteral("ColumnFooter1"), Report::BandKind::ColumnFooter, 2);
    footer.texts.append(box(QStringLiteral("Memo4"), QRectF(kLeft, 0, 684, 2), QString(), font, Qt::AlignLeft, false));

    // The scoring table and the total point beside it.
    const qreal tableHeight = kScoreRowHeight * kScoreRows.size();
    Report::Band &summary = Report2.addBand(QStringLiteral("ReportSummary1"), Report::BandKind::Summary, tableHeight + 8);
    addScoringTable(summary, 8, 352);
    summary.texts.append(box(QStringLiteral("reportpoint"), QRectF(kLeft + 352 + 2 * kPointColumn, 8, 140, tableHeight),
                             QStringLiteral("[reportpoint]"), gulimCheFont(48, true), Qt::AlignCenter, true));

    Report2.setVariableHandler([this](const QString &name) -> std::optional<QString> { return Report2GetValue(name); });
}

void CorrectionPrints::FillAnswerPrint(const RecordSet &answer)
{
    const int kind = AnswerSheet::sheetKind(answer);
    cdPrint.emptyDataSet();
    if (kind == AnswerSheet::Scan) {
        // Every page must be a picture before the print starts.
        RecordSet copy;
        copy.copyFrom(answer);
        const int image = copy.fieldNo(u"LImage");
        QList<QByteArray> pages;
        for (copy.first(); !copy.eof(); copy.next())
            pages.append(copy.field(image).asBytes());
        for (const QByteArray &page : pages)
            Jpeg::decode(page);
        const int field = cdPrint.fieldNo(u"LImage");
        for (const QByteArray &page : pages) {
            cdPrint.append();
            cdPrint.field(field).setBytes(page);
            cdPrint.post();
        }
    } else {
        // Grid rows as the page material has them; a blank page's lines as the pupil broke them.
        RecordSet rows = AnswerSheet::rowForm(answer);
        const int text = rows.fieldIndex(u"LText");
        for (rows.first(); !rows.eof(); rows.next()) {
            cdPrint.append();
            if (kind == AnswerSheet::Blank) {
                cdPrint.field(u"LText").setText(rows.field(text).asText());
            } else {
                for (int c = 1; c <= AnswerSheet::kStoredColumns; ++c) {
                    const QString name = QStringLiteral("L%1").arg(c);
                    cdPrint.field(name).setText(rows.field(name).asText());
                }
            }
            cdPrint.post();
        }
    }
    cdPrint.first();
    for (int k = 1; k <= 3; ++k)
        Report.band(QStringLiteral("MasterData%1").arg(k))->visible = k == kind;
}

void CorrectionPrints::clearCorrection()
{
    cdPrint.emptyDataSet();
    cdPrint2.emptyDataSet();
    m_pages.rows.clear();
    m_continued.rows.clear();
    m_continuedOf.clear();
}

CorrectionPrints::CommentLayout CorrectionPrints::layOutComment(const QString &comment)
{
    const QFont font = Report::reportFont(gulimChe(kCommentPixels));
    const QRectF column = kCommentColumn.marginsRemoved(kInside);
    const int capacity = qMax(1, int(column.height() / QFontMetricsF(font).lineSpacing()));
    CommentLayout layout;
    const QList<WrappedLine> lines = wrapLines(comment, font, int(column.width()) - kWrapSlack);
    for (const WrappedLine &line : lines.mid(0, capacity))
        layout.column << line.text;
    if (lines.size() > capacity) {
        // The rest, from where the column stops, broken again across the whole width.
        const QString rest = normalizedLines(comment).mid(lines.at(capacity).start);
        for (const WrappedLine &line : wrapLines(rest, font, int(kFullWidth) - 6 - kWrapSlack))
            layout.continued << line.text;
    }
    return layout;
}

void CorrectionPrints::addCorrectedPage(const QImage &page, const QString &comment)
{
    const QByteArray picture = pngOf(page);
    cdPrint.append();
    cdPrint.field(u"LImage").setBytes(picture);
    cdPrint.field(u"LText").setText(comment);
    cdPrint.post();

    const CommentLayout layout = layOutComment(comment);
    const int pageNumber = int(m_pages.rows.size()) + 1;
    m_pages.rows.append(QVariantMap{{QStringLiteral("LImage"), picture},
                                    {QStringLiteral("LText"), layout.column.join(QLatin1Char('\n'))}});
    QList<int> continued;
    if (!layout.continued.isEmpty()) {
        QStringList rows = layout.continued;
        rows.prepend(QStringLiteral("(%1쪽 첨삭지도 이어서)").arg(pageNumber));
        for (const QString &line : rows) {
            continued << int(m_continued.rows.size());
            m_continued.rows.append(QVariantMap{{QStringLiteral("L1"), line}});
        }
    }
    m_continuedOf.append(continued);
}

void CorrectionPrints::setOverallCommentLines(const QStringList &lines)
{
    cdPrint2.emptyDataSet();
    for (const QString &line : lines) {
        cdPrint2.append();
        cdPrint2.field(0).setText(line);
        cdPrint2.post();
    }
    cdPrint2.first();
}

void CorrectionPrints::setScores(const ScoreValues &scores, const QString &reportPoint)
{
    m_scores = scores;
    m_reportPoint = reportPoint;
}

void CorrectionPrints::showImagePages(bool imagePages)
{
    Report::Band *pages = Report2.band(QStringLiteral("MasterData1"));
    pages->height = imagePages ? 980 : 796;
    pages->pictures[0].rect = imagePages ? QRectF(kLeft, 0, 680, 972) : kPagePicture;
    // The comment column: its frame and its text.
    const QRectF column = imagePages ? QRectF() : kCommentColumn;
    pages->texts[0].rect = column;
    pages->texts[0].frame = imagePages ? Report::Frame() : Report::Frame::all(Qt::black, 1);
    pages->texts[1].rect = column.isNull() ? column : column.marginsRemoved(kInside);
    pages->texts[1].text = imagePages ? QString() : QStringLiteral("[LText]");
}

QString CorrectionPrints::ReportGetValue(const QString &) const
{
    // The answer print's scoring table stays empty.
    return QString();
}

QString CorrectionPrints::Report2GetValue(const QString &name) const
{
    if (name == QLatin1String("reportpoint"))
        return m_reportPoint;
    if (name == QLatin1String("p8"))
        return m_scores.deduction ? QStringLiteral("-20") : QStringLiteral("0");
    if (name.size() == 2 && name.at(0) == QLatin1Char('p') && name.at(1) >= QLatin1Char('1') && name.at(1) <= QLatin1Char('7'))
        return m_scores.p[size_t(name.at(1).unicode() - '1')];
    return QString();
}
