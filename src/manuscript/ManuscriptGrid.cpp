#include "manuscript/ManuscriptGrid.h"

#include <algorithm>
#include <utility>

ManuscriptGrid::ManuscriptGrid(int rows)
    : m_rows(std::max(rows, 1))
{
}

void ManuscriptGrid::setRowCount(int rows)
{
    rows = std::max(rows, 1);
    if (rows < rowCount() && textFrom(MarginColumn, rows))
        ++m_revision;
    while (rowCount() > rows)
        removeRow(rowCount() - 1);
    while (rowCount() < rows)
        appendRow();
}

void ManuscriptGrid::keepJournal(bool on)
{
    m_journal.on = on;
    m_journal.changes.clear();
    ++m_journal.generation;
}

ManuscriptGrid::Changes ManuscriptGrid::takeJournal()
{
    ++m_journal.generation;
    return std::exchange(m_journal.changes, {});
}

QString ManuscriptGrid::packRow(const Row &row)
{
    qsizetype length = ColumnCount;
    for (const QString &cell : row)
        length += cell.size();
    QString packed;
    packed.reserve(length);
    for (const QString &cell : row) {
        // A length below 0xFFFF in one unit; a longer one (a loaded answer may hold anything)
        // as 0xFFFF and two more units.
        const auto size = quint32(cell.size());
        if (size < 0xFFFF) {
            packed += QChar(char16_t(size));
        } else {
            packed += QChar(char16_t(0xFFFF));
            packed += QChar(char16_t(size >> 16));
            packed += QChar(char16_t(size & 0xFFFF));
        }
        packed += cell;
    }
    return packed;
}

ManuscriptGrid::Row ManuscriptGrid::unpackRow(QStringView packed)
{
    Row row;
    qsizetype at = 0;
    for (QString &cell : row) {
        qsizetype length = packed[at++].unicode();
        if (length == 0xFFFF) {
            length = qsizetype(packed[at].unicode()) << 16 | packed[at + 1].unicode();
            at += 2;
        }
        if (length > 0)
            cell = packed.mid(at, length).toString();
        at += length;
    }
    return row;
}

void ManuscriptGrid::noteRewrite(int r)
{
    m_journal.touched(r) = m_journal.generation;
    m_journal.changes.push_back({RowChange::Rewritten, r, packRow(m_rows[size_t(r)])});
}

void ManuscriptGrid::noteShift(int r, int col, const QString &carriedIn, int &run)
{
    Changes &changes = m_journal.changes;
    if (run < 0 || size_t(run) + 1 != changes.size() || changes[size_t(run)].lastRow != r - 1) {
        changes.push_back({RowChange::ShiftedOn, r, {}, col, r, false, carriedIn});
        run = int(changes.size()) - 1;
    }
    RowChange &c = changes[size_t(run)];
    c.lastRow = r;
    if (!m_rows[size_t(r)][HangingColumn].isNull())
        c.hanging.emplace_back(r, m_rows[size_t(r)][HangingColumn]);
    // The row changes under a note taken of it before: a later change notes it again.
    ++m_journal.generation;
}

QString ManuscriptGrid::moveOn(Row &cells, int start, QString in)
{
    QString last = std::move(cells[LastWritingColumn]);
    std::move_backward(cells.begin() + start, cells.begin() + LastWritingColumn,
                       cells.begin() + LastWritingColumn + 1);
    cells[start] = std::move(in);
    return last;
}

void ManuscriptGrid::shiftOn(const RowChange &c)
{
    QString carry = c.carriedIn;
    for (int r = c.row; r <= c.lastRow; ++r) {
        Row &cells = m_rows[size_t(r)];
        carry = moveOn(cells, r == c.row ? c.col : int(FirstColumn), std::move(carry));
        cells[HangingColumn].clear();
    }
    if (c.hung)
        m_rows[size_t(c.lastRow)][HangingColumn] = std::move(carry);
}

void ManuscriptGrid::shiftBack(const RowChange &c)
{
    auto hanging = c.hanging.begin();
    for (int r = c.row; r <= c.lastRow; ++r) {
        Row &cells = m_rows[size_t(r)];
        const int start = r == c.row ? c.col : int(FirstColumn);
        QString out = r < c.lastRow ? std::move(m_rows[size_t(r) + 1][FirstColumn])
            : c.hung                ? std::move(cells[HangingColumn])
                                    : c.carriedOut;
        std::move(cells.begin() + start + 1, cells.begin() + LastWritingColumn + 1, cells.begin() + start);
        cells[LastWritingColumn] = std::move(out);
        if (hanging != c.hanging.end() && hanging->first == r)
            cells[HangingColumn] = (hanging++)->second;
        else
            cells[HangingColumn].clear();
    }
}

void ManuscriptGrid::appendRow()
{
    m_rows.emplace_back();
    if (!m_journal.on)
        return;
    const int r = rowCount() - 1;
    m_journal.touched(r) = m_journal.generation; // new: nothing to keep of it
    m_journal.changes.push_back({RowChange::Added, r, {}});
}

void ManuscriptGrid::removeRow(int r)
{
    if (m_journal.on) {
        m_journal.changes.push_back({RowChange::Removed, r, packRow(m_rows[size_t(r)])});
        ++m_journal.generation; // the rows after it move up: their notes no longer hold
    }
    m_rows.erase(m_rows.begin() + r);
}

ManuscriptGrid::Changes ManuscriptGrid::revert(Changes changes)
{
    Changes again;
    again.reserve(changes.size());
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        RowChange &c = *it;
        const auto at = m_rows.begin() + c.row;
        switch (c.kind) {
        case RowChange::Rewritten: {
            QString now = packRow(*at);
            *at = unpackRow(c.cells);
            c.cells = std::move(now);
            again.push_back(std::move(c));
            break;
        }
        case RowChange::Added:
            again.push_back({RowChange::Removed, c.row, packRow(*at)});
            m_rows.erase(at);
            break;
        case RowChange::Removed:
            m_rows.insert(at, unpackRow(c.cells));
            again.push_back({RowChange::Added, c.row, {}});
            break;
        case RowChange::ShiftedOn:
            shiftBack(c);
            c.kind = RowChange::ShiftedBack;
            again.push_back(std::move(c));
            break;
        case RowChange::ShiftedBack:
            shiftOn(c);
            c.kind = RowChange::ShiftedOn;
            again.push_back(std::move(c));
            break;
        }
    }
    if (m_rows.empty())
        m_rows.resize(1);
    ++m_revision;
    ++m_journal.generation;
    return again;
}

void ManuscriptGrid::growTo(int rows)
{
    while (rowCount() < rows)
        appendRow();
}

void ManuscriptGrid::clear()
{
    if (textFrom(MarginColumn, 0))
        ++m_revision;
    for (int r = 0; r < rowCount(); ++r) {
        Row &cells = m_rows[size_t(r)];
        if (std::any_of(cells.begin(), cells.end(), [](const QString &c) { return !c.isEmpty(); }))
            touch(r);
        for (QString &c : cells)
            c.clear();
    }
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
    if (m_rows[row][col] == text)
        return;
    touch(row);
    m_rows[row][col] = text;
    ++m_revision;
}

AnswerSheet::GridCells ManuscriptGrid::storedCells() const
{
    AnswerSheet::GridCells cells(rowCount());
    for (int row = 0; row < rowCount(); ++row)
        for (int col = FirstColumn; col <= AnswerSheet::kStoredColumns; ++col)
            cells.setCell(row, col, m_rows[row][col]);
    return cells;
}

void ManuscriptGrid::load(const AnswerSheet::GridCells &cells)
{
    if (m_journal.on) {
        // Every row goes and the loaded ones come: written down as such.
        while (rowCount() > 0)
            removeRow(rowCount() - 1);
        while (rowCount() < std::max(cells.rowCount(), 1))
            appendRow();
    } else {
        m_rows.assign(size_t(std::max(cells.rowCount(), 1)), Row());
    }
    for (int row = 0; row < cells.rowCount(); ++row)
        for (int col = FirstColumn; col <= AnswerSheet::kStoredColumns; ++col)
            m_rows[row][col] = cells.cell(row, col);
    ++m_revision;
}

bool ManuscriptGrid::textFrom(int col, int row) const
{
    for (int r = std::max(row, 0); r < rowCount(); ++r) {
        const Row &cells = m_rows[r];
        for (int c = r == row ? col : int(MarginColumn); c < ColumnCount; ++c)
            if (!cells[c].isEmpty())
                return true;
    }
    return false;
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

// Rewrites the cell stream in place: the items held in m_held, then the items read from
// (readCol, readRow) to the end of the grid without the first `drop` of them, are written
// from (writeCol, writeRow) on.
//
// Items are read in stream order: columns 1 … 20 always (empty cells included), column 21
// when it holds anything. Column 21 should only ever hold a mark, but a loaded answer may
// carry other text there; reading it means the shift moves it on instead of dropping it.
// Writing: columns 1 … 20 take the next item each; column 21 takes it only when it is a
// hanging mark, otherwise column 21 stays empty and the item goes on to column 1 of the next
// row. Every cell is read before it is written, so only the few items between the read and
// the write position are held aside. Rows are added while text remains; empty items beyond
// the last row are not worth a row.
void ManuscriptGrid::rewrite(int writeCol, int writeRow, int readCol, int readRow, int drop)
{
    // The held items: m_held[m_heldHead …] in order. The buffer is kept between calls.
    std::vector<QString> &held = m_held; // may come with items to write first
    std::size_t head = 0;
    int rc = readCol, rr = readRow;
    const int rows = rowCount();
    int wc = writeCol, wr = writeRow;
    for (;;) {
        // Read every cell up to and including the write position, and at least one item.
        while (rr < rows && (rr < wr || (rr == wr && rc <= wc) || head == held.size())) {
            touch(rr);
            QString &c = m_rows[rr][rc];
            const bool item = rc != HangingColumn || !isEmpty(c);
            advance(rc, rr);
            if (!item || drop > 0) {
                drop -= item ? 1 : 0;
                c.clear();
                continue;
            }
            held.push_back(std::move(c));
            c.clear();
        }
        if (head == held.size())
            break; // everything after was read, and so emptied
        if (wr >= rowCount()) {
            if (rr >= rows && std::all_of(held.begin() + head, held.end(), [](const QString &t) { return isEmpty(t); }))
                break;
            while (rowCount() <= wr)
                appendRow();
        }
        touch(wr);
        QString &target = m_rows[wr][wc];
        if (wc == HangingColumn && !IsHangingMark(held[head]))
            target.clear();
        else
            target = std::move(held[head++]);
        advance(wc, wr);
    }
    held.clear();
}

void ManuscriptGrid::insertCell(int col, int row)
{
    if (row < 0 || row >= rowCount())
        return;
    col = std::clamp(col, int(FirstColumn), int(HangingColumn));
    // Empty cells shifted along empty cells change nothing.
    if (!textFrom(col, row))
        return;
    ++m_revision;
    if (!isEmpty(m_rows.back()[HangingColumn]))
        appendRow();
    if (col == HangingColumn) {
        // Read from the hanging column, written from the cell after it. An empty hanging
        // column is no stream item: then nothing moves.
        m_held.clear();
        rewrite(FirstColumn, row + 1, col, row, 0);
        touch(row);
        m_rows[row][col].clear();
        return;
    }
    // Row by row: the writing cells move one place on, and what falls off their end (with a
    // hanging item of the row) is carried into the next row, the hanging column taking the
    // first carried item when it is a mark. This is the stream rewrite done in place, one
    // move per cell; once nothing is carried, the rest of the grid is where it was.
    std::vector<QString> &carry = m_held;
    carry.clear();
    carry.emplace_back(); // the new empty cell
    int run = -1;         // the journal's entry of the rows moved so far, the common way
    for (int r = row;; ++r) {
        if (r >= rowCount()) {
            if (std::all_of(carry.begin(), carry.end(), [](const QString &t) { return isEmpty(t); }))
                break;
            appendRow();
        }
        Row &cells = m_rows[r];
        const int start = r == row ? col : int(FirstColumn);
        const int n = int(carry.size());
        const int room = LastWritingColumn - start + 1;
        if (n > room) {
            // More carried than the row's cells hold (a long run of hanging marks): the rest
            // goes the general way, the carried items first.
            rewrite(start, r, start, r, 0);
            break;
        }
        if (n == 1 && isEmpty(cells[HangingColumn])) {
            // The common case: one cell carried in, one falls off.
            if (m_journal.on)
                noteShift(r, start, carry.front(), run);
            QString last = moveOn(cells, start, std::move(carry.front()));
            if (IsHangingMark(last)) {
                cells[HangingColumn] = std::move(last);
                carry.clear();
                if (run >= 0)
                    m_journal.changes[size_t(run)].hung = true;
            } else {
                cells[HangingColumn].clear();
                carry.front() = std::move(last);
                if (run >= 0)
                    m_journal.changes[size_t(run)].carriedOut = carry.front();
                continue;
            }
        } else {
            // cells[start … 20] move n places on; the last n fall off into `out`
            touch(r);
            QString hanging = std::move(cells[HangingColumn]);
            cells[HangingColumn].clear();
            std::array<QString, ColumnCount> out;
            for (int k = 0; k < n; ++k)
                out[k] = std::move(cells[LastWritingColumn - n + 1 + k]);
            std::move_backward(cells.begin() + start, cells.begin() + LastWritingColumn - n + 1,
                               cells.begin() + LastWritingColumn + 1);
            for (int k = 0; k < n; ++k)
                cells[start + k] = std::move(carry[k]);
            carry.clear();
            for (int k = 0; k < n; ++k)
                carry.push_back(std::move(out[k]));
            if (!isEmpty(hanging))
                carry.push_back(std::move(hanging));
            if (IsHangingMark(carry.front())) {
                cells[HangingColumn] = std::move(carry.front());
                carry.erase(carry.begin());
            }
        }
        if (carry.empty()) {
            // The shift has been taken up. The rows after stay as they are, except where a
            // row begins with a mark after an empty hanging column: writing the stream back
            // hangs that mark, and the rest follows from there.
            for (int k = r; k + 1 < rowCount(); ++k) {
                if (isEmpty(m_rows[k][HangingColumn]) && IsHangingMark(m_rows[k + 1][FirstColumn])) {
                    rewrite(HangingColumn, k, FirstColumn, k + 1, 0);
                    break;
                }
            }
            break;
        }
    }
    carry.clear();
    touch(row);
    m_rows[row][col].clear();
}

void ManuscriptGrid::deleteCells(int col, int row, int count)
{
    if (row < 0 || row >= rowCount() || count <= 0)
        return;
    col = std::clamp(col, int(FirstColumn), int(HangingColumn));
    if (!textFrom(col, row))
        return;
    ++m_revision;
    if (col == HangingColumn) {
        // The start cell may be an empty hanging column, which is no stream item: each
        // deletion takes what follows it and writes it back from the hanging column on.
        for (int k = 0; k < count; ++k) {
            int c = col, r = row;
            advance(c, r);
            touch(row);
            m_rows[row][col].clear();
            m_held.clear();
            rewrite(col, row, c, r, 0);
        }
        return;
    }
    m_held.clear();
    rewrite(col, row, col, row, count);
}

void ManuscriptGrid::splitRow(int col, int row)
{
    if (row < 0 || row >= rowCount())
        return;
    col = std::clamp(col, int(FirstColumn), int(HangingColumn));
    // The row and all below it move (or are copied) down one: a change unless they are empty.
    if (textFrom(MarginColumn, row))
        ++m_revision;
    touch(row);
    m_rows.insert(m_rows.begin() + row + 1, m_rows[row]);
    if (m_journal.on) {
        m_journal.changes.push_back({RowChange::Added, row + 1, {}});
        ++m_journal.generation; // the rows after it move down: their notes no longer hold
    }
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
