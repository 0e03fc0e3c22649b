/*
 * Turns a manuscript grid into text and counts, and formats the counts, the elapsed time and the
 * length advice shown with them. GridText and CountLetters read the grid the same way: writing
 * columns row by row, an empty cell as one space, and a cell that holds CR ending its row.
 * cursorAfterText scans backwards from the end to place the cursor after the last written cell.
 */
#include "manuscript/AnswerText.h"

#include "manuscript/ManuscriptGrid.h"
#include "platform/TextTrim.h"

#include <QLocale>

namespace AnswerText {


QString GridText(const ManuscriptGrid &grid)
{
    QString text;
    for (int row = 0; row < grid.rowCount(); ++row) {
        for (int col = ManuscriptGrid::FirstColumn; col <= ManuscriptGrid::LastWritingColumn; ++col) {
            const QString &cell = grid.cell(col, row);
            if (cell.isEmpty()) {
                text += QLatin1Char(' ');
                continue;
            }
            text += cell;
            // A cell with CR ends its row: the remaining columns of that row are not read.
            if (cell.contains(QLatin1Char('\r')))
                break;
        }
    }
    return trimControl(text);
}

int CountLetters(int kind, const ManuscriptGrid &grid, const QString &blankText)
{
    switch (kind) {
    case 1: {
        // The length of GridText(grid), counted without making it: the characters from the
        // first to the last above U+0020, an empty cell read as a space.
        qsizetype n = 0, first = -1, last = -1;
        for (int row = 0; row < grid.rowCount(); ++row) {
            const ManuscriptGrid::Row &cells = grid.rowCells(row);
            for (int col = ManuscriptGrid::FirstColumn; col <= ManuscriptGrid::LastWritingColumn; ++col) {
                const QString &cell = cells[size_t(col)];
                if (cell.isEmpty()) {
                    ++n;
                    continue;
                }
                bool lineEnd = false;
                for (QChar ch : cell) {
                    if (ch.unicode() > 0x20) {
                        if (first < 0)
                            first = n;
                        last = n;
                    }
                    // A CR still takes one position in n, but only characters above U+0020 can
                    // become first or last.
                    lineEnd = lineEnd || ch == QLatin1Char('\r');
                    ++n;
                }
                if (lineEnd)
                    break;
            }
        }
        // Example: a row of empty, "가", empty, "나", then empties. The positions are 0 space, 1 가,
        // 2 space, 3 나, so first=1 and last=3, giving 3 with the inner space counted.
        return first < 0 ? 0 : int(last - first + 1);
    }
    case 2: {
        // The text box holds its lines with CR LF between them.
        QString text = blankText;
        // Every break is turned into LF first, so an existing CR LF is not doubled. Each break
        // then counts as two characters; for example "ab\ncd" gives 6.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        return int(text.size());
    }
    default:
        return 0;
    }
}

QString formatCount(int count)
{
    QLocale locale(QLocale::English);
    return locale.toString(count) + QStringLiteral(" 자");
}

QString requiredLengthTip(int count)
{
    QLocale locale(QLocale::English);
    // The accepted length is kRequiredLetters ± kLetterMargin.
    const int low = kRequiredLetters - kLetterMargin;
    const int high = kRequiredLetters + kLetterMargin;
    const QString range = QStringLiteral("감상문은 %1자에서 %2자까지 씁니다.").arg(locale.toString(low), locale.toString(high));
    if (count < low)
        return range + QStringLiteral(" %1자 더 써야 합니다.").arg(locale.toString(low - count));
    // Any count from low upwards gets this line with count − high. For example, high + 5 reports
    // 5.
    return range + QStringLiteral(" %1자 넘었습니다.").arg(locale.toString(count - high));
}

QPoint cursorAfterText(const ManuscriptGrid &grid)
{
    for (int row = grid.rowCount() - 1; row >= 0; --row) {
        for (int col = ManuscriptGrid::HangingColumn; col >= ManuscriptGrid::FirstColumn; --col) {
            // The scan runs from the last row back, hanging column first. The first non-empty cell
            // it meets decides the result, and an empty grid gives (FirstColumn, 0).
            if (ManuscriptGrid::isEmpty(grid.cell(col, row)))
                continue;
            // If the last written cell is in the last writing column or beyond, the cursor goes to
            // the start of the next row. Otherwise it goes to the start of that cell's own row.
            const bool endsRow = col >= ManuscriptGrid::LastWritingColumn;
            return QPoint(ManuscriptGrid::FirstColumn, endsRow ? row + 1 : row);
        }
    }
    return QPoint(ManuscriptGrid::FirstColumn, 0);
}

QString formatElapsed(qint64 seconds)
{
    // Negative input shows as 00:00:00. Hours do not wrap at 24, so 90061 s gives 25:01:01.
    if (seconds < 0)
        seconds = 0;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace AnswerText
