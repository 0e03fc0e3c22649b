#pragma once

#include "records/AnswerSheet.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// What an answer packet shows the pupil, to tell whether a kept draft holds anything the
// answer on screen does not. Trailing empty rows of a grid and the two spellings of an empty
// cell ("" and " ") show the same and count as the same.
namespace AnswerDraft {

struct Shown {
    int kind = 0;                   // 1 grid, 2 blank page, 3 scanned pages
    QList<QStringList> rows;        // kind 1: the rows up to the last one with text
    QString text;                   // kind 2
    QList<QByteArray> scans;        // kind 3

    friend bool operator==(const Shown &, const Shown &) = default;
};

// Reads an answer packet as the editor lays it out. Raises MaruError for a packet that is not
// an answer the editor can show (unreadable, no record, a kind outside 1 … 3).
Shown shownOf(QByteArrayView packet);

} // namespace AnswerDraft
