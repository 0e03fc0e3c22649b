/*
 * Renders answer pages as pictures: a manuscript grid page, a page of the blank sheet's text, a
 * scanned page, or a free text block. Each kind has a drawing method that captures a size and a
 * paint function. The Render methods paint that drawing onto a white QImage at the pixel ratio
 * given, by way of painted. The RecordSet overloads first pull rows, text lines or a scan's bytes
 * out of the records, moving their cursor. answerPageDrawing and pageCount choose the kind from
 * the NType field. Text is wrapped by WrapTextLines with the form's fonts and widths.
 */
#include "manuscript/TfrmTemp.h"

#include "platform/Jpeg.h"
#include "manuscript/ManuscriptCell.h"
#include "platform/MaruError.h"
#include "platform/RecordSet.h"
#include "records/AnswerSheet.h"
#include "platform/Fonts.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace {

// Each line's baseline sits one ascent below its top, and lines step by the font height; drawing
// stops once a line would start at or below clipBottom.
void drawLines(QPainter &painter, const QFont &font, const QStringList &lines, int x, int y, int clipBottom)
{
    painter.setFont(font);
    painter.setPen(Qt::black);
    const QFontMetrics fm(font);
    const int step = fm.height();
    for (const QString &line : lines) {
        if (y >= clipBottom)
            break;
        painter.drawText(QPoint(x, y + fm.ascent()), line);
        y += step;
    }
}

// Pages are numbered from 1; a page outside 1 to count raises with the total count in the message.
void checkPage(int page, qsizetype count, const QString &what)
{
    if (page < 1 || page > count)
        throw MaruError(QStringLiteral("%1에 %2쪽이 없습니다. (모두 %3쪽)").arg(what).arg(page).arg(count));
}

} // namespace

// Line breaks of all three styles become single newlines before the text is split into paragraphs,
// and each paragraph is wrapped at word boundaries or, failing that, anywhere.
QStringList WrapTextLines(const QString &text, const QFont &font, int width)
{
    QStringList result;
    QString normalized = text;
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Lines as a text box counts them: an empty text has none, and a final line break ends the
    // last line without opening another.
    if (normalized.endsWith(QLatin1Char('\n')))
        normalized.chop(1);
    // "" gives no lines, while "\n" is chopped to "" but still gives one empty line, because the
    // text was not empty.
    if (normalized.isEmpty() && text.isEmpty())
        return result;
    const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString &paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            result.append(QString());
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width is never below 1, so a zero or negative width still lays out the text.
            line.setLineWidth(qMax(1, width));
            result.append(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
    }
    return result;
}

TfrmTemp::TfrmTemp(int scrollBarExtent)
    : m_font(gulimCheFont(19))
    , m_memo2Font(gulimCheFont(12))
    , m_scrollBarExtent(scrollBarExtent)
{
}

int TfrmTemp::defaultScrollBarExtent()
{
#ifdef Q_OS_WIN
    return 17;
#else
    return 14;
#endif
}

// Created once, on first use, and shared by every caller.
TfrmTemp &TfrmTemp::instance()
{
    static TfrmTemp renderer;
    return renderer;
}

int TfrmTemp::lineHeight() const
{
    // The height of "Ag" on the form's canvas: the font's ascent plus descent.
    return QFontMetrics(m_font).size(Qt::TextSingleLine, QStringLiteral("Ag")).height();
}

int TfrmTemp::memTempWidth() const
{
    // The outer width minus one scroll bar.
    return kMemTempOuterWidth - m_scrollBarExtent;
}

QStringList TfrmTemp::memTempLines(const QString &text) const
{
    // memTemp shows its own vertical scroll bar inside its width.
    const int textWidth = memTempWidth() - m_scrollBarExtent - 2 * kMemoMargin;
    return WrapTextLines(text, m_font, textWidth);
}

QStringList TfrmTemp::memo2Lines(const QString &text) const
{
    return WrapTextLines(text, m_memo2Font, kMemo2Width - 2 * kMemoMargin);
}

namespace {

// A white picture of the given size in drawing coordinates, with `ratio` pixels to each.
QImage whitePicture(int width, int height, qreal ratio)
{
    // The size is rounded to whole pixels; for example, 100 × 50 at ratio 1.5 gives a 150 × 75
    // picture. A null image means it could not be allocated, and that raises.
    QImage picture(qRound(width * ratio), qRound(height * ratio), QImage::Format_RGB32);
    if (picture.isNull())
        throw MaruError(QStringLiteral("메모리가 부족하여 그림을 만들 수 없습니다."));
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::white);
    return picture;
}

// A drawing on a white picture of its own, with `ratio` pixels to each point.
QImage painted(const Drawing &drawing, qreal ratio)
{
    QImage picture = whitePicture(drawing.size.width(), drawing.size.height(), ratio);
    QPainter painter(&picture);
    drawing.paint(painter);
    painter.end();
    return picture;
}

} // namespace

Drawing TfrmTemp::gridDrawing(const QList<QStringList> &rows, int page)
{
    using namespace ManuscriptGeometry;
    // The grid gets 30 rows, then one row per page row.
    m_gridRows = rows;
    // A page below 1 is taken as page 1. The rows and top row are also kept in the members, while
    // the paint function works on its own copies.
    m_gridTopRow = firstRowOfPage(qMax(1, page));
    const int rowCount = qMax(1, int(rows.size()));
    const int topRow = m_gridTopRow;
    const QFont font = m_font;
    return {QSize(kGridPageWidth, kGridPageHeight), [rows, rowCount, topRow, font](QPainter &painter) {
                painter.translate(kGridOffset, kGridOffset);
                const auto cellText = [&rows](int column, int row) -> QString {
                    // A row outside the stored rows, or a column past a row's stored cells, paints
                    // an empty cell; columns count from 1.
                    if (row < 0 || row >= rows.size())
                        return QString();
                    const QStringList &cells = rows.at(row);
                    return column - 1 < cells.size() ? cells.at(column - 1) : QString();
                };
                PaintManuscriptGrid(painter, font, cellText, rowCount, topRow,
                                    QSize(kGridPageWidth, kGridPageHeight));
            }};
}

void TfrmTemp::RenderGridPage(const QList<QStringList> &rows, QImage &bitmap, int page, qreal ratio)
{
    bitmap = painted(gridDrawing(rows, page), ratio);
}

Drawing TfrmTemp::scanDrawing(const QByteArray &jpeg)
{
    const QImage picture = Jpeg::decode(jpeg);
    // The picture is as wide as the scan and one kScanBand taller above and below it; the scan is
    // drawn at its own size under the top band.
    return {QSize(picture.width(), picture.height() + 2 * kScanBand), [picture](QPainter &painter) {
                // On a picture of more pixels than points the scan is scaled up smoothly.
                if (painter.device() && painter.device()->devicePixelRatio() != 1)
                    painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(QRect(0, kScanBand, picture.width(), picture.height()), picture);
            }};
}

void TfrmTemp::RenderScanPage(const QList<QByteArray> &pages, QImage &bitmap, int page, qreal ratio)
{
    checkPage(page, pages.size(), QStringLiteral("스캔한 답안"));
    bitmap = painted(scanDrawing(pages.at(page - 1)), ratio);
}

QStringList TfrmTemp::textPageLines(const QStringList &lines, int page) const
{
    // For example, page 2 takes answer lines kTextPageLines up to 2 × kTextPageLines - 1, fewer at
    // the end of the answer.
    const qsizetype first = qsizetype(qMax(1, page) - 1) * kTextPageLines;
    const qsizetype last = qMin(lines.size(), first + kTextPageLines);
    QStringList shown;
    for (qsizetype i = first; i < last; ++i) {
        // An empty line of the answer still shows as one empty line.
        const QStringList wrapped = memTempLines(lines.at(i));
        shown += wrapped.isEmpty() ? QStringList{QString()} : wrapped;
        // A one-space line follows each answer line as a spacer.
        shown += QStringLiteral(" ");
    }
    return shown;
}

Drawing TfrmTemp::textDrawing(const QStringList &lines, int page)
{
    const QStringList shown = textPageLines(lines, page);
    // This leaves room for each answer line and its spacer at one wrapped line each; drawLines
    // stops at this height when wrapping adds more.
    const int height = 2 * kTextPageLines * lineHeight() + 10;
    const QFont font = m_font;
    return {QSize(memTempWidth(), height), [shown, height, font](QPainter &painter) {
                drawLines(painter, font, shown, kTextOffset + kMemoMargin, kTextOffset, height);
            }};
}

void TfrmTemp::RenderTextPage(const QStringList &lines, QImage &bitmap, int page, qreal ratio)
{
    bitmap = painted(textDrawing(lines, page), ratio);
}

Drawing TfrmTemp::textBlockDrawing(const QString &text)
{
    const QStringList lines = memo2Lines(text);
    // The height fits every wrapped line plus 10, so the block is never cut; it is painted at
    // ratio 1.
    const int height = lineHeight() * int(lines.size()) + 10;
    const QFont font = m_memo2Font;
    return {QSize(kMemo2Width, height), [lines, height, font](QPainter &painter) {
                drawLines(painter, font, lines, kMemoMargin, 0, height);
            }};
}

void TfrmTemp::RenderTextBlock(const QString &text, QImage &bitmap)
{
    bitmap = painted(textBlockDrawing(text), 1);
}

namespace {

int kindOf(RecordSet &records)
{
    // An empty record set, or one without an NType field, has kind 0; otherwise the cursor is left
    // on the first record.
    if (records.isEmpty())
        return 0;
    const int field = records.fieldIndex(u"NType");
    if (field < 0)
        return 0;
    records.first();
    return int(records.field(field).asInteger());
}

QList<QStringList> gridRowsOf(RecordSet &records)
{
    // The field numbers of L1 up to L kStoredColumns are looked up once; each record then gives
    // one row of that many cells.
    int columns[AnswerSheet::kStoredColumns];
    for (int c = 0; c < AnswerSheet::kStoredColumns; ++c)
        columns[c] = records.fieldNo(QStringLiteral("L%1").arg(c + 1));
    QList<QStringList> rows;
    rows.reserve(records.recordCount());
    for (records.first(); !records.eof(); records.next()) {
        QStringList cells;
        cells.reserve(AnswerSheet::kStoredColumns);
        for (int c : columns)
            cells.append(records.field(c).asText());
        rows.append(cells);
    }
    return rows;
}

QStringList textLinesOf(RecordSet &records)
{
    const int field = records.fieldNo(u"LText");
    QStringList lines;
    for (records.first(); !records.eof(); records.next())
        lines.append(records.field(field).asText());
    return lines;
}

} // namespace

void TfrmTemp::RenderGridPage(RecordSet &records, QImage &bitmap, int page, qreal ratio)
{
    RenderGridPage(gridRowsOf(records), bitmap, page, ratio);
}

QByteArray TfrmTemp::scanOf(RecordSet &records, int page)
{
    checkPage(page, records.recordCount(), QStringLiteral("스캔한 답안"));
    // Page n is record n - 1, after checkPage has confirmed that record exists.
    records.moveTo(page - 1);
    return records.field(u"LImage").asBytes();
}

void TfrmTemp::RenderScanPage(RecordSet &records, QImage &bitmap, int page, qreal ratio)
{
    bitmap = painted(scanDrawing(scanOf(records, page)), ratio);
}

void TfrmTemp::RenderTextPage(RecordSet &records, QImage &bitmap, int page, qreal ratio)
{
    RenderTextPage(textLinesOf(records), bitmap, page, ratio);
}

std::optional<Drawing> TfrmTemp::answerPageDrawing(RecordSet &records, int page)
{
    switch (kindOf(records)) {
    // Kind 0 is drawn as a grid. An unknown kind gives no drawing, and RenderAnswerPage then
    // returns false with the bitmap untouched.
    case 0:
    case AnswerSheet::Grid:
        return gridDrawing(gridRowsOf(records), page);
    case AnswerSheet::Blank:
        return textDrawing(textLinesOf(records), page);
    case AnswerSheet::Scan:
        return scanDrawing(scanOf(records, page));
    default:
        return std::nullopt;
    }
}

bool TfrmTemp::RenderAnswerPage(RecordSet &records, QImage &bitmap, int page, qreal ratio)
{
    const std::optional<Drawing> drawing = answerPageDrawing(records, page);
    if (!drawing)
        return false;
    bitmap = painted(*drawing, ratio);
    return true;
}

int TfrmTemp::pageCount(RecordSet &records)
{
    const int count = records.recordCount();
    switch (kindOf(records)) {
    case 0:
    case AnswerSheet::Grid:
        // Rounds up, with at least one page: no rows still gives one empty grid page. Scans give
        // one page per record, and an unknown kind gives none.
        return qMax(1, (count + ManuscriptGeometry::kRowsPerPage - 1) / ManuscriptGeometry::kRowsPerPage);
    case AnswerSheet::Blank:
        return qMax(1, (count + kTextPageLines - 1) / kTextPageLines);
    case AnswerSheet::Scan:
        return count;
    default:
        return 0;
    }
}
