#pragma once

#include "records/AnswerSheet.h"

#include <QString>
#include <QStringView>

#include <array>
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

    // Whole rows, for the typing history: the cells of row r (from the margin column on), and
    // rows [first, first + count) replaced by `rows` (the grid grows or shrinks by the
    // difference).
    using Row = std::array<QString, ColumnCount>;
    const Row &rowCells(int r) const { return m_rows[size_t(r)]; }
    void replaceRows(int first, int count, const std::vector<Row> &rows);
    // The cells and the cursor of another grid (an undo shows an earlier state); the revision
    // moves on from this grid's own.
    void takeState(const ManuscriptGrid &state);

    // Whether the cell may sit in the hanging column: ".", ",", "?" or "？".
    static bool IsHangingMark(QStringView text);
    // An empty cell: no text, or only blanks (a stored empty cell reads back as one space).
    static bool isEmpty(QStringView text);

private:
    void rewrite(int writeCol, int writeRow, int readCol, int readRow, int drop);
    // Whether any cell from (col, row) on in stream order, or any cell of the rows from
    // `row` on when col is the margin, holds text (a blank counts as text here: it is stored).
    bool textFrom(int col, int row) const;

    std::vector<Row> m_rows;
    std::vector<QString> m_held; // scratch of rewrite(), kept to spare an allocation per key
    int m_col = FirstColumn;
    int m_row = 0;
    quint64 m_revision = 0;
};

// Number of code-page-949 bytes of a cell text: ASCII characters take one, every other
// character two.
int cellBytes(QStringView text);
