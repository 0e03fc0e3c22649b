/*
 * Reduces an answer packet to what the editor would show, so that two packets can be compared with
 * ==. It reads the packet into a record set in the answer-sheet field layout and checks the
 * sheet's kind. It then fills only the part of Shown that this kind uses.
 */
#include "manuscript/AnswerDraft.h"

#include "platform/MaruError.h"
#include "records/FieldLists.h"

#include <algorithm>

namespace AnswerDraft {

Shown shownOf(QByteArrayView packet)
{
    RecordSet sheet(FieldLists::answerSheet());
    AnswerSheet::readAnswer(packet, sheet);
    Shown shown;
    shown.kind = AnswerSheet::sheetKind(sheet);
    // The kind is checked before any record is read. An empty sheet or a kind outside Grid … Scan
    // raises MaruError with the kind in the message.
    if (sheet.isEmpty() || shown.kind < AnswerSheet::Grid || shown.kind > AnswerSheet::Scan)
        throw MaruError(QStringLiteral("보여 줄 수 없는 답안입니다. (NType %1)").arg(shown.kind));
    sheet.first();
    switch (shown.kind) {
    case AnswerSheet::Grid: {
        const AnswerSheet::GridCells cells = AnswerSheet::gridFromSheet(sheet);
        for (int row = 0; row < cells.rowCount(); ++row) {
            QStringList line;
            for (int col = 1; col <= AnswerSheet::kStoredColumns; ++col) {
                const QString &cell = cells.cell(row, col);
                // Any cell that isEmptyCell accepts is stored as an empty string, so both
                // spellings of an empty cell compare equal.
                line << (AnswerSheet::isEmptyCell(cell) ? QString() : cell);
            }
            shown.rows << line;
        }
        // Only rows up to the last one with text.
        while (!shown.rows.isEmpty()
               && std::all_of(shown.rows.last().cbegin(), shown.rows.last().cend(),
                              [](const QString &c) { return c.isEmpty(); }))
            shown.rows.removeLast();
        break;
    }
    case AnswerSheet::Blank:
        shown.text = sheet.field(u"LText").asText();
        break;
    default:
        // Starting at the first record, each record adds its LImage bytes in record order.
        for (; !sheet.eof(); sheet.next())
            shown.scans << sheet.field(u"LImage").asBytes();
        break;
    }
    return shown;
}

} // namespace AnswerDraft
