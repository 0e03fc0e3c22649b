/*
 * Builds the records that a save sends. A written sheet becomes one fresh record in the field
 * layout of the loaded answer, any other kind copies the loaded records, and build writes the
 * result as a packet.
 */
#include "manuscript/AnswerPacket.h"

#include "manuscript/ManuscriptGrid.h"
#include "platform/DataPacket.h"
#include "records/AnswerSheet.h"

namespace AnswerPacket {

RecordSet records(const RecordSet &loaded, const Sheet &sheet)
{
    RecordSet out;
    if (sheet.kind == AnswerSheet::Grid && sheet.grid) {
        out.setFields(loaded.fields());
        AnswerSheet::appendGridSheet(out, sheet.userId, sheet.grid->storedCells());
    } else if (sheet.kind == AnswerSheet::Blank) {
        out.setFields(loaded.fields());
        AnswerSheet::appendTextSheet(out, sheet.userId, sheet.text);
    } else {
        out.copyFrom(loaded);
    }
    out.mergeChangeLog();
    return out;
}

QByteArray build(const RecordSet &loaded, const Sheet &sheet)
{
    // Only kinds 1 and 2 go through records(). Any other kind writes `loaded` itself, without the
    // copy that records() would make.
    if (sheet.kind != AnswerSheet::Grid && sheet.kind != AnswerSheet::Blank)
        return DataPacket::write(loaded); // nothing to copy: the records go as they are
    return DataPacket::write(records(loaded, sheet));
}

} // namespace AnswerPacket
