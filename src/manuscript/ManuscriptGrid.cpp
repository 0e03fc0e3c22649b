#include "ManuscriptGrid.h"

#include <algorithm>

ManuscriptGrid::ManuscriptGrid(int rows)
    : m_rows(std::max(rows, 1))
{
}

void ManuscriptGrid::setRowCount(int rows)
{
    m_rows.resize(std::max(rows, 1));
}

void ManuscriptGrid::growTo(int rows)
{
    if (rows > rowCount())
        m_rows.resize(rows);
}

void ManuscriptGrid::clear()
{
    for (Row &r : m_rows)
        for (QString &c : r)
            c.clear();
}

const QString &ManuscriptGrid::cell(int col, int row) const
{
    static const QString empty;
    if (col < 0 || col >= ColumnCount || row < 0 || row >= rowCount())
        return empty;
    return m_rows[row][col];
}

void ManuscriptGrid::setCell(int col, int row, const QString &text)
{
    if (col < 0 || col >= ColumnCount || row < 0 || row >= rowCount())
        return;
    m_rows[row][col] = text;
}

void ManuscriptGrid::setCurrent(int col, int row)
{
    m_col = col;
    m_row = row;
}

void ManuscriptGrid::advance(int &col, int &row)
{
    if (col >= HangingColumn) {
        col = FirstColumn;
        ++row;
    } else {
        ++col;
    }
}

bool ManuscriptGrid::IsHangingMark(QStringView text)
{
    return text == u"." || text == u"," || text == u"?" || text == u"？";
}

bool ManuscriptGrid::isEmpty(QStringView text)
{
    return text.trimmed().isEmpty();
}

// Takes every stream item from (col, row) to the end of the grid out of its cell: columns
// 1 … 20 always (empty cells included), column 21 when it holds anything. Column 21 should
// only ever hold a mark, but a loaded answer may carry other text there; collecting it means
// the shift moves it on instead of dropping it.
std::vector<QString> ManuscriptGrid::collect(int col, int row)
{
    std::vector<QString> items;
    col = std::max(col, int(FirstColumn));
    if (row < 0)
        row = 0;
    items.reserve(std::max(0, (rowCount() - row) * HangingColumn));
    for (; row < rowCount(); ++row, col = FirstColumn) {
        Row &r = m_rows[row];
        for (; col <= LastWritingColumn; ++col)
            items.push_back(std::move(r[col]));
        if (col == HangingColumn) {
            if (!isEmpty(r[HangingColumn]))
                items.push_back(std::move(r[HangingColumn]));
            r[HangingColumn].clear();
        }
    }
    return items;
}

// Writes the items back from (col, row) on. Columns 1 … 20 take the next item each; column 21
// takes it only when it is a hanging mark, otherwise column 21 stays empty and the item goes
// on to column 1 of the next row. Rows are added while text remains; trailing empty items
// beyond the last row are not worth a row.
void ManuscriptGrid::write(int col, int row, std::vector<QString> &items)
{
    std::size_t lastText = items.size();
    while (lastText > 0 && isEmpty(items[lastText - 1]))
        --lastText;
    for (std::size_t i = 0; i < items.size();) {
        if (row >= rowCount()) {
            if (i >= lastText)
                return;
            m_rows.resize(row + 1);
        }
        if (col == HangingColumn) {
            if (IsHangingMark(items[i]))
                m_rows[row][col] = std::move(items[i++]);
            else
                m_rows[row][col].clear();
        } else {
            m_rows[row][col] = std::move(items[i++]);
        }
        advance(col, row);
    }
}

void ManuscriptGrid::insertCell(int col, int row)
{
    if (row < 0 || row >= rowCount())
        return;
    col = std::clamp(col, int(FirstColumn), int(HangingColumn));
    if (!isEmpty(m_rows.back()[HangingColumn]))
        m_rows.emplace_back();
    std::vector<QString> items = collect(col, row);
    // An empty hanging column is no stream item: then the shift starts at the next row.
    int c = col, r = row;
    advance(c, r);
    write(c, r, items);
    m_rows[row][col].clear();
}

void ManuscriptGrid::deleteCells(int col, int row, int count)
{
    if (row < 0 || row >= rowCount() || count <= 0)
        return;
    col = std::clamp(col, int(FirstColumn), int(HangingColumn));
    if (col == HangingColumn) {
        // The start cell may be an empty hanging column, which is no stream item: each
        // deletion takes what follows it and writes it back from the hanging column on.
        for (int k = 0; k < count; ++k) {
            int c = col, r = row;
            advance(c, r);
            std::vector<QString> items = collect(c, r);
            m_rows[row][col].clear();
            write(col, row, items);
        }
        return;
    }
    std::vector<QString> items = collect(col, row);
    items.erase(items.begin(), items.begin() + std::min<std::size_t>(count, items.size()));
    write(col, row, items);
}

void ManuscriptGrid::splitRow(int col, int row)
{
    if (row < 0 || row >= rowCount())
        return;
    col = std::clamp(col, int(FirstColumn), int(HangingColumn));
    m_rows.insert(m_rows.begin() + row + 1, m_rows[row]);
    Row &kept = m_rows[row];
    for (int c = col; c < ColumnCount; ++c)
        kept[c].clear();
    kept[MarginColumn].clear();
}

QString ManuscriptGrid::streamText() const
{
    QString text;
    for (const Row &r : m_rows)
        for (int c = FirstColumn; c <= HangingColumn; ++c)
            if (!isEmpty(r[c]))
                text += r[c];
    return text;
}

int cellBytes(QStringView text)
{
    int n = 0;
    for (QChar ch : text)
        n += ch.unicode() < 0x80 ? 1 : 2;
    return n;
}
