#pragma once

#include "teacher/CorrectionRecords.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <array>

// The scoring sheet of the teacher's workspace: a fixed criteria table of nine rows whose
// column 2 takes the scores, two subtotals, an optional deduction of 20 points for an essay
// that misses the required length, and the total in the point box. This class holds the
// rules; the workspace's grid, check box and point box only show it and forward to it.
enum class ScoreRowKind { Header, Subtotal, Score, Deduction };

struct ScoreRow {
    const char *criterion; // column 0 (UTF-8); item rows begin with one space
    const char *points;    // column 1
    ScoreRowKind kind;
    int largest;           // Score rows: the largest value accepted; 0 elsewhere
};

inline constexpr std::array<ScoreRow, 9> kScoreRows{{
    {"채점기준", "배점", ScoreRowKind::Header, 0},
    {"내용", "70점", ScoreRowKind::Subtotal, 0},
    {" 1. 초점", "(50)", ScoreRowKind::Score, 50},
    {" 2. 서평", "(20)", ScoreRowKind::Score, 20},
    {"형식", "30점", ScoreRowKind::Subtotal, 0},
    {" 1. 원고지작성법", "(10)", ScoreRowKind::Score, 10},
    {" 2. 단락", "(10)", ScoreRowKind::Score, 10},
    {" 3. 호응", "(10)", ScoreRowKind::Score, 10},
    {"감점-분량미달", "(-20)", ScoreRowKind::Deduction, 0},
}};
static_assert(kScoreRows.size() == 9);

class ScoreSheet {
public:
    static constexpr int kRows = 9;
    static constexpr int kColumns = 3;
    static constexpr int kScoreColumn = 2;
    static constexpr int kDeductionRow = 8;
    static constexpr int kDeductionPoints = 20;

    // The text of a cell: the fixed texts of columns 0 and 1 and of row 0 ("점수" in column 2),
    // the score column's texts from row 1 to 7, "" elsewhere.
    QString cell(int column, int row) const;
    bool deduction() const { return m_deduction; }
    // The point box's text.
    QString total() const { return m_total; }

    // Where the total comes from, by the launch file's score sheet flag.
    enum class TotalSource {
        Launch, // no flag: the launch file's point, recalculated when a loaded deduction ticks
        Sheet,  // "Y", the sheet in use: always the sheet's total (the subtotals of rows 1 and
                // 4, less 20 points when the deduction is ticked, never below 0); the launch
                // file's point gives way to it
        Typed,  // "N": the total the teacher types (or the launch file's); loading leaves it
    };
    static TotalSource totalSourceOf(const QString &scoreSheetFlag);
    void setTotalSource(TotalSource source);
    TotalSource totalSource() const { return m_source; }

    // The point box as the launch file gives it (no check); the sheet's total when in use.
    void setTotal(const QString &text);

    // Whether a character typed while the cursor is on `row` reaches the cell: never in rows
    // 0, 1, 4 and 8.
    static bool acceptsTyping(int row);
    // Whether a score row takes this text: empty, or a whole number from 0 to its largest value.
    static bool accepts(int row, const QString &text);

    // The text of a cell changed while it was edited (RecalcScores). The cell keeps the text
    // in every case; only column 2 of the score rows recalculates. Returns the notices to show,
    // in order.
    QStringList setEditText(int column, int row, const QString &text);

    // The deduction box was ticked or unticked (by the user or by the program): recalculates
    // as a change of row 2 with its current text, and the total takes the deduction (or loses
    // it) even when row 2 holds a refused text. A tick that would take the total below 0 is
    // refused: a notice, the box unticked again and the total the sum of the subtotals.
    // Setting the state the box already has does nothing.
    QStringList setDeduction(bool ticked);

    // A key pressed in the point box reaches it when it types the digits 0 to 9 or types
    // nothing (arrows, Delete, Enter, a shortcut with Ctrl such as paste); every other
    // character is discarded, Backspace included.
    static bool totalAcceptsKey(int key, Qt::KeyboardModifiers modifiers, const QString &text);
    // What the point box may hold after any change by the user (typed, pasted, dropped or
    // committed by an input method): the digits 0 to 9 only, or nothing.
    static bool totalAcceptsText(const QString &text);
    // The point box's text was changed by the user: outside 0 … 100 gives a notice and "100".
    QStringList totalEdited(const QString &text);

    // Filling the sheet from a summary record: p1 … p7 into rows 1 to 7 as they are (the
    // subtotals as saved, not recalculated) and the box ticked from p8. With the sheet in use
    // the total is then the sheet's, and so it is without a flag when the box comes ticked; a
    // deduction the subtotals cannot take is refused as a tick is. A typed total stays.
    QStringList load(const ScoreValues &values);
    // The values a summary record takes.
    ScoreValues values() const;

    // The whole number a text holds, or 0 when it is empty or holds none. A whole number is
    // an optional sign and the digits 0 to 9, with spaces or tabs allowed around it (" 5 " is
    // 5, "5a", "1.5" and " " are none); beyond the range of int it is taken as the nearest int.
    // A score cell accepts exactly the texts that are empty or hold such a number in range.
    static int intOf(const QString &text);

private:
    // RecalcScores for column 2 of `row` with the cell's current text. Unticking the box
    // after a total below 0 runs it again from inside (as the box's click does).
    QStringList recalcScores(int row);
    // The total from the subtotals and the deduction; a deduction that would take it below 0
    // is refused (notice, box unticked, which recalculates as the box's click does).
    QStringList applyTotal();
    // The sheet's total: rows 1 and 4, less the deduction, never below 0.
    QString sheetTotal() const;

    std::array<QString, kRows> m_scores; // column 2; rows 1 to 7 used
    bool m_deduction = false;
    TotalSource m_source = TotalSource::Launch;
    QString m_total;
};
