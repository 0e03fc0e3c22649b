#pragma once

#include "platform/RecordSet.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// The answer sheet record in its two shapes: the sheet form (how an answer is stored and
// sent: kind 1 one record with the grid's columns in L1 … L21, kind 2 one record with the
// page's text in LText, kind 3 one record per scanned page in LImage) and the row form
// (one record per row of a page, for drawing and printing).
namespace AnswerSheet {

enum Kind : int { Grid = 1, Blank = 2, Scan = 3 };

// Grid columns stored in L1 … L21: the writing cells 1 … 20 and the hanging column 21.
// Column 0, the margin, is never stored.
inline constexpr int kStoredColumns = 21;
// A grid never has fewer rows than this.
inline constexpr int kMinRows = 21;
// Nor more than this: 10,000 rows are 200,000 writing cells, over a hundred times a book
// report, and cost a few megabytes. A stored grid with more rows opens when they are empty
// (they are dropped); one with text beyond is refused.
inline constexpr int kMaxRows = 10000;

// The largest answer packet the program opens: 8 MB. A written answer takes a few kilobytes;
// a scanned page at 300 dpi is a JPEG of some 300 KB to 1 MB, a third more in Base64, so an
// answer of several scanned pages fits. Reading costs a small multiple of the packet's size.
inline constexpr qsizetype kMaxAnswerBytes = 8 * 1024 * 1024;

// Reads a downloaded answer into `into` (DataPacket::read); one larger than kMaxAnswerBytes
// is refused with a MaruError and `into` stays as it was.
void readAnswer(QByteArrayView packet, RecordSet &into);

// The stored cells of a manuscript grid: rows from 0, columns 1 … 21.
class GridCells {
public:
    explicit GridCells(int rows = kMinRows);
    int rowCount() const { return m_rows; }
    // Rows added are empty; rows removed lose their cells.
    void setRowCount(int rows);
    const QString &cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);

    friend bool operator==(const GridCells &, const GridCells &) = default;

private:
    qsizetype at(int row, int column) const;
    int m_rows = 0;
    QList<QString> m_cells;
};

// An empty cell is an empty text or a single space; both mean "empty" everywhere.
bool isEmptyCell(QStringView cell);

// Lines of a text: CR LF, CR or LF end a line; a final line break adds no empty line.
QStringList splitLines(QStringView text);
// Each line followed by CR LF.
QString joinLines(const QStringList &lines);

// The grid of the current record of a kind-1 sheet: as many rows as L1 has lines, but at
// least 21 (and at most kMaxRows: empty rows beyond are dropped, text beyond raises
// MaruError); column c gets the lines of Lc from row 0 on, an empty line placed as a single
// space, lines beyond the last row dropped. Fields are found by name.
GridCells gridFromSheet(const RecordSet &sheet);
// L1 … L21 of the current record from the grid: each column's cells from row 0 to the
// last row, each followed by CR LF.
void storeGrid(RecordSet &sheet, const GridCells &grid);

// Append and post the one record the pupil's editor builds.
void appendGridSheet(RecordSet &sheet, const QString &userId, const GridCells &grid);
void appendTextSheet(RecordSet &sheet, const QString &userId, const QString &text);

// NType of the first stored record; 0 when the set is empty or NType is null.
int sheetKind(const RecordSet &sheet);

// The row form of a sheet, with the answer sheet field list and NType = the sheet's kind in
// every record. Kinds 0 and 1: one record per grid row (the grid as gridFromSheet builds it)
// with L1 … L21 its cells. Kind 2: one record per line of LText, the lines given by
// textLines (splitLines when not given; the teacher's pages wrap at a width instead).
// Kind 3: one record per sheet record with a copy of its LImage. Other kinds: no records.
// An empty sheet counts as kind 0: 21 empty rows.
RecordSet rowForm(const RecordSet &sheet,
                  const std::function<QStringList(const QString &)> &textLines = {});

} // namespace AnswerSheet
