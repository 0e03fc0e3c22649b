#pragma once

#include "records/AnswerSheet.h"

#include <QString>
#include <QStringView>

#include <array>
#include <utility>
#include <vector>

// The manuscript grid the pupil writes on: 22 columns and any number of rows (row 0 first).
// Column 0 is the margin and never holds text, columns 1 … 20 are the writing cells and
// column 21 is the hanging column, which holds nothing or one hanging mark.
//
// The cell stream is the reading order of the cells: row by row, columns 1 … 20, followed by
// column 21 where it holds a mark. Editing in insert mode shifts this stream cell by cell.
//
// The grid also keeps its selected cell (the current cell); who moves it and what follows a
// move is the cell editor's business (MarEditLogic).
//
// The grid reports its own changes: revision() moves whenever what the cells hold changes (a
// cell written with another text, text shifted by an insert, a delete or a row split, rows
// with text removed, the text cleared, a grid loaded). Moving the cursor, adding empty rows,
// writing a cell with the text it holds, and shifting where no text follows leave it as it is.
class ManuscriptGrid {
public:
    static constexpr int ColumnCount = 22;
    static constexpr int MarginColumn = 0;
    static constexpr int FirstColumn = 1;
    static constexpr int LastWritingColumn = 20;
    static constexpr int HangingColumn = 21;
    static constexpr int DefaultRows = 21;

    explicit ManuscriptGrid(int rows = DefaultRows);

    int rowCount() const { return int(m_rows.size()); }
    quint64 revision() const { return m_revision; }

    // The stored form and back: rows from 0, columns 1 … 21 (the margin is never stored).
    AnswerSheet::GridCells storedCells() const;
    // Takes the stored cells over: as many rows, every cell as stored.
    void load(const AnswerSheet::GridCells &cells);
    // Rows added are empty; rows removed lose their cells. At least one row stays.
    void setRowCount(int rows);
    // Grows to at least `rows` rows; never shrinks.
    void growTo(int rows);
    // Empties every cell; the row count stays.
    void clear();

    // Outside the grid a cell reads as empty and writing is ignored.
    const QString &cell(int col, int row) const;
    void setCell(int col, int row, const QString &text);

    int col() const { return m_col; }
    int row() const { return m_row; }
    // Sets the selected cell as it is (the caller keeps it inside the grid).
    void setCurrent(int col, int row);

    // Shifts the cell stream from (col, row) to the end of the grid one cell forward and
    // empties (col, row). A non-mark item reaching column 21 goes on to column 1 of the next
    // row; rows are added so that no text is dropped.
    void insertCell(int col, int row);
    // Removes `count` cells of the stream starting at (col, row) and pulls all following text
    // back by as many cells.
    void deleteCells(int col, int row, int count = 1);
    // The row-splitting step of Enter at (col, row): the grid gains one row, rows row+1 …
    // move down one (row+1 becomes a copy of row), and row keeps only its columns 1 … col−1.
    void splitRow(int col, int row);

    // The position after (col, row) in the stream order of positions: column 21 is followed
    // by column 1 of the next row.
    static void advance(int &col, int &row);

    // Texts of all non-empty cells in stream order, concatenated (what the pupil wrote, with
    // the blanks left out).
    QString streamText() const;

    using Row = std::array<QString, ColumnCount>;
    const Row &rowCells(int r) const { return m_rows[size_t(r)]; }

    // The journal of changes, for the typing history. While it is kept, every change of the
    // rows is written down before it is made: a row as it was before its first change since
    // the journal was last taken, a row added, a row removed with its cells. Changes can be
    // taken back exactly, last first. A copy of a grid keeps no journal.
    struct RowChange {
        enum Kind : quint8 {
            Rewritten, // `cells`: the row before the change, packed
            Added,     // the row was added
            Removed,   // `cells`: the row removed, packed
            // The cells of rows `row` … `lastRow` moved one on from column `col` of the first
            // (an insert), `carriedIn` taking that column, each row's last writing cell carried
            // into the next row: the last one's hung in its hanging column (`hung`) or went on
            // as `carriedOut`. `hanging`
            // keeps what the hanging columns held before (blanks), where they were not empty.
            ShiftedOn,
            ShiftedBack, // such a move taken back (written down for a redo)
        };
        Kind kind;
        int row;
        QString cells = {}; // a row as packRow() packs it
        int col = 0;
        int lastRow = 0;
        bool hung = false;
        QString carriedIn = {};
        QString carriedOut = {};
        std::vector<std::pair<int, QString>> hanging = {};
    };
    using Changes = std::vector<RowChange>;
    // A row's cells in one string (each cell's length, then its characters) and back: a row
    // kept by the journal costs one allocation, not one reference per cell.
    static QString packRow(const Row &row);
    static Row unpackRow(QStringView packed);
    // Starts (or stops) keeping the journal; either way it starts empty.
    void keepJournal(bool on);
    // The changes written down since the journal was last taken (or started).
    Changes takeJournal();
    // Takes `changes` back, last first, without writing them down, and returns the changes
    // that bring them again (for a redo, or an undo of the redo).
    Changes revert(Changes changes);

    // Whether the cell may sit in the hanging column: ".", ",", "?" or "？".
    static bool IsHangingMark(QStringView text);
    // An empty cell: no text, or only blanks (a stored empty cell reads back as one space).
    static bool isEmpty(QStringView text);

private:
    void rewrite(int writeCol, int writeRow, int readCol, int readRow, int drop);
    // Whether any cell from (col, row) on in stream order, or any cell of the rows from
    // `row` on when col is the margin, holds text (a blank counts as text here: it is stored).
    bool textFrom(int col, int row) const;
    // Journal: row r is about to change / a row is added at the end / row r is removed.
    void touch(int r)
    {
        if (m_journal.on && m_journal.touched(r) != m_journal.generation)
            noteRewrite(r);
    }
    void noteRewrite(int r);
    // Row r is about to move one on from `col` as the insert's common case does; `run` is the
    // entry of the rows just before in this insert (or -1).
    void noteShift(int r, int col, const QString &carriedIn, int &run);
    // Moves cells[start … 19] one on, puts `in` at `start` and returns what fell off column 20.
    static QString moveOn(Row &cells, int start, QString in);
    void shiftOn(const RowChange &c);
    void shiftBack(const RowChange &c);
    void appendRow();
    void removeRow(int r);

    struct Journal {
        bool on = false;
        quint32 generation = 1;          // rows noted in this generation are not noted again
        std::vector<quint32> rowNotedIn; // per row, the generation it was last noted in
        Changes changes;
        quint32 &touched(int r)
        {
            if (size_t(r) >= rowNotedIn.size())
                rowNotedIn.resize(size_t(r) + 64, 0);
            return rowNotedIn[size_t(r)];
        }
        Journal() = default;
        // A copy of a grid is a grid of its own: it keeps no journal.
        Journal(const Journal &) {}
        Journal &operator=(const Journal &) { return *this; }
    };

    std::vector<Row> m_rows;
    std::vector<QString> m_held; // scratch of rewrite(), kept to spare an allocation per key
    int m_col = FirstColumn;
    int m_row = 0;
    quint64 m_revision = 0;
    Journal m_journal;
};

// Number of code-page-949 bytes of a cell text: ASCII characters take one, every other
// character two.
int cellBytes(QStringView text);
