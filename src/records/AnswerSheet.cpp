/*
 * Converts answer sheets between their stored form and a grid of cells or a list of rows. The
 * conversions go through field text, where each grid column is held as one CR LF separated text.
 * gridFromSheet and storeGrid are inverses over the 21 stored columns, and a grid round-trips
 * through them, except that an empty cell comes back as a single space. rowForm reads the kind
 * from the first stored record with sheetKind, then expands the sheet into one record per row.
 * forEachLine cuts lines exactly as splitLines does, but without building a list.
 */
#include "records/AnswerSheet.h"
#include "records/FieldLists.h"

#include "platform/MaruError.h"
#include "platform/DataPacket.h"

#include <algorithm>

namespace AnswerSheet {

namespace {
QString columnField(int c) { return QStringLiteral("L%1").arg(c); }

// Calls onLine(index, line) for the lines of text (as splitLines cuts them) while it returns
// true; returns the number of lines seen.
template <typename F>
qsizetype forEachLine(QStringView text, F &&onLine)
{
    qsizetype start = 0, index = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        // The index is incremented before the callback runs, so a line that stops the walk is
        // still counted in the returned value.
        if (!onLine(index++, text.mid(start, i - start)))
            return index;
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        onLine(index++, text.mid(start));
    return index;
}

QString megabytes(qsizetype bytes)
{
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1);
}

void checkColumn(int column)
{
    // Column 0 and anything above 21 are rejected, so every caller of at() gets an index inside
    // one row's block.
    if (column < 1 || column > kStoredColumns)
        throw MaruError(QStringLiteral("원고지 칸 %1열은 저장되는 열이 아닙니다.").arg(column));
}
} // namespace

GridCells::GridCells(int rows)
{
    setRowCount(rows);
}

void GridCells::setRowCount(int rows)
{
    // A negative count becomes 0. Because cells are stored row by row, resize keeps the leading
    // rows whole and only drops or adds trailing rows.
    m_rows = std::max(rows, 0);
    m_cells.resize(qsizetype(m_rows) * kStoredColumns);
}

qsizetype GridCells::at(int row, int column) const
{
    checkColumn(column);
    if (row < 0 || row >= m_rows)
        throw MaruError(QStringLiteral("원고지에 %1행이 없습니다 (%2행).").arg(row).arg(m_rows));
    // Row-major layout: row 2, column 1 gives 2 * 21 + 0 = 42.
    return qsizetype(row) * kStoredColumns + (column - 1);
}

const QString &GridCells::cell(int row, int column) const { return m_cells[at(row, column)]; }

void GridCells::setCell(int row, int column, const QString &text) { m_cells[at(row, column)] = text; }

bool isEmptyCell(QStringView cell)
{
    return cell.isEmpty() || cell == u" ";
}

QStringList splitLines(QStringView text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start).toString());
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(text.mid(start).toString());
    return lines;
}

QString joinLines(const QStringList &lines)
{
    QString out;
    qsizetype size = 0;
    for (const QString &l : lines)
        size += l.size() + 2;
    out.reserve(size);
    for (const QString &l : lines) {
        out += l;
        out += u"\r\n";
    }
    return out;
}

void readAnswer(QByteArrayView packet, RecordSet &into)
{
    // The check comes before DataPacket::read is called. A 9,437,184-byte packet is reported as
    // "9.0" against "8.0".
    if (packet.size() > kMaxAnswerBytes)
        throw MaruError(QStringLiteral("답안이 너무 커서 열 수 없습니다 (%1MB). %2MB까지 열 수 있습니다.")
                            .arg(megabytes(packet.size()), megabytes(kMaxAnswerBytes)));
    DataPacket::read(packet, into);
}

GridCells gridFromSheet(const RecordSet &sheet)
{
    QString columns[kStoredColumns];
    for (int c = 1; c <= kStoredColumns; ++c)
        columns[c - 1] = sheet.field(columnField(c)).asText();
    // The row count comes from L1 alone; the other columns may have more or fewer lines.
    const qsizetype stored = forEachLine(columns[0], [](qsizetype, QStringView) { return true; });
    if (stored > kMaxRows) {
        // Rows past the limit are taken only when nothing is written in them.
        for (const QString &text : columns) {
            forEachLine(text, [&](qsizetype row, QStringView line) {
                // Lines of other columns past L1's count are not checked here; the fill loop below
                // drops them.
                if (row >= stored)
                    return false;
                if (row >= kMaxRows && !isEmptyCell(line))
                    throw MaruError(QStringLiteral("답안의 원고지가 너무 길어서 열 수 없습니다 (%1행). %2행까지 열 수 있습니다.")
                                        .arg(stored)
                                        .arg(kMaxRows));
                return true;
            });
        }
    }
    // Worked numbers: 5 lines gives 21 rows, with rows 5 to 20 left as empty texts; 10,050 lines
    // that passed the check above gives 10,000 rows.
    GridCells grid(int(std::clamp<qsizetype>(stored, kMinRows, kMaxRows)));
    for (int c = 1; c <= kStoredColumns; ++c) {
        forEachLine(columns[c - 1], [&](qsizetype row, QStringView line) {
            if (row >= grid.rowCount())
                return false;
            // Empty lines become a space. Rows a column has no line for keep the empty text from
            // setRowCount.
            grid.setCell(int(row), c, line.isEmpty() ? QStringLiteral(" ") : line.toString());
            return true;
        });
    }
    return grid;
}

void storeGrid(RecordSet &sheet, const GridCells &grid)
{
    for (int c = 1; c <= kStoredColumns; ++c) {
        QString text;
        for (int r = 0; r < grid.rowCount(); ++r) {
            // Every cell, the last included, is followed by CR LF. splitLines then yields exactly
            // rowCount lines, because a final break adds no empty line.
            text += grid.cell(r, c);
            text += u"\r\n";
        }
        sheet.field(columnField(c)).setText(text);
    }
}

void appendGridSheet(RecordSet &sheet, const QString &userId, const GridCells &grid)
{
    // append, set fields, then post: the record is only stored by post.
    sheet.append();
    sheet.field(u"USER_ID").setText(userId);
    sheet.field(u"NType").setInteger(Grid);
    storeGrid(sheet, grid);
    sheet.post();
}

void appendTextSheet(RecordSet &sheet, const QString &userId, const QString &text)
{
    sheet.append();
    sheet.field(u"USER_ID").setText(userId);
    sheet.field(u"NType").setInteger(Blank);
    sheet.field(u"LText").setText(text);
    sheet.post();
}

int sheetKind(const RecordSet &sheet)
{
    if (sheet.storedCount() == 0)
        return 0;
    const int f = sheet.fieldNo(u"NType");
    // The field is read straight from stored record 0, which is independent of the set's current
    // record.
    const RecordSet::Value &v = sheet.storedRecord(0).values[size_t(f)];
    if (const auto *i = std::get_if<qint64>(&v))
        return int(*i);
    if (const auto *b = std::get_if<QByteArray>(&v))
        return int(RecordSet::parseInteger(*b).value_or(0));
    return 0;
}

RecordSet rowForm(const RecordSet &sheet, const std::function<QStringList(const QString &)> &textLines)
{
    RecordSet rows(FieldLists::answerSheet());
    const int kind = sheetKind(sheet);
    // Navigation runs on this separate set, since sheet is const.
    RecordSet source;
    source.copyFrom(sheet);
    source.setIndexField(QString());
    source.first();
    auto appendRow = [&] {
        rows.append();
        rows.field(AnswerField::NType).setInteger(kind);
    };
    switch (kind) {
    case 0:
    case Grid: {
        // An answer without any record is an empty grid of 21 rows.
        const GridCells grid = sheet.storedCount() == 0 ? GridCells() : gridFromSheet(source);
        for (int r = 0; r < grid.rowCount(); ++r) {
            appendRow();
            for (int c = 1; c <= kStoredColumns; ++c)
                rows.field(AnswerField::L1 + c - 1).setText(grid.cell(r, c));
            rows.post();
        }
        break;
    }
    case Blank: {
        const QString text = source.field(u"LText").asText();
        const QStringList lines = textLines ? textLines(text) : splitLines(text);
        for (const QString &line : lines) {
            appendRow();
            rows.field(AnswerField::LText).setText(line);
            rows.post();
        }
        break;
    }
    case Scan: {
        const int image = source.fieldNo(u"LImage");
        // Each stored record becomes one row, whether or not its image is null.
        for (source.first(); !source.eof(); source.next()) {
            appendRow();
            if (!source.field(image).isNull())
                rows.field(AnswerField::LImage).setBytes(source.field(image).asBytes());
            rows.post();
        }
        break;
    }
    default:
        break;
    }
    // The set is returned positioned on its first row.
    rows.mergeChangeLog();
    rows.first();
    return rows;
}

} // namespace AnswerSheet
