#pragma once

#include <QPoint>
#include <QString>

class ManuscriptGrid;

// The answer editor's rules about the text of an answer, apart from any window.
namespace AnswerText {

// The grid's text in reading order: rows 0 … last, in each row the cells of columns 1 … 20
// (the hanging column is not read); a cell's text as it is, an empty cell as one space;
// after a cell holding a carriage return the rest of its row is skipped. The whole text is
// trimmed of blanks at both ends.
QString GridText(const ManuscriptGrid &grid);

// The character count of the sheet kind: kind 1 the UTF-16 code units of GridText, kind 2
// those of the blank sheet's text (a line break counts two), any other kind 0.
int CountLetters(int kind, const ManuscriptGrid &grid, const QString &blankText);

// The count as the frame shows it: thousands grouped, then " 자" ("1,523 자").
QString formatCount(int count);

// The course's rule on length (the notice line of the answer sheet): 1,500 letters, 150 more
// or fewer. Outside it the count is shown in the warning colour with a tip saying why.
constexpr int kRequiredLetters = 1500;
constexpr int kLetterMargin = 150;
constexpr bool outsideRequiredLength(int count)
{
    return count < kRequiredLetters - kLetterMargin || count > kRequiredLetters + kLetterMargin;
}
QString requiredLengthTip(int count);

// Where the cursor goes after an answer is laid out: column 1 of the row of the last cell
// with text (searching rows from the last upwards, columns 21 down to 1, blanks ignored),
// or of the row below when that cell ends its row (column 20, or a mark in column 21);
// column 1 of row 0 for an empty grid. The row below may be one past the grid's last row.
QPoint cursorAfterText(const ManuscriptGrid &grid);

// Elapsed seconds as "HH:MM:SS".
QString formatElapsed(qint64 seconds);

} // namespace AnswerText
