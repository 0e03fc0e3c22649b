#pragma once

#include "platform/RecordSet.h"

#include <QByteArray>
#include <QString>

class ManuscriptGrid;

// The answer a save sends and a draft keeps, built from what the pupil's sheet shows.
namespace AnswerPacket {

// What the sheet shows.
struct Sheet {
    int kind = 0;                         // 1 grid, 2 blank page, 3 scanned pages, 0 none chosen
    QString userId;                       // the pupil's number, stored with a written sheet
    const ManuscriptGrid *grid = nullptr; // kind 1: every row of it is stored
    QString text;                         // kind 2: the page's text as stored
};

// The answer's records: for kinds 1 and 2 the one record of the sheet, in the field layout of
// the answer as it was loaded (`loaded`; the system's own layout for a new answer); for any
// other kind the records of `loaded` as they are (scanned pages are sent as they came).
RecordSet records(const RecordSet &loaded, const Sheet &sheet);

// The same as the packet that travels.
QByteArray build(const RecordSet &loaded, const Sheet &sheet);

} // namespace AnswerPacket
