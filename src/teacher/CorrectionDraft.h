#pragma once

#include "platform/RecordSet.h"
#include "teacher/CorrectionRecords.h"
#include "teacher/ScoreSheet.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// What a correction shows the teacher once it is opened, to tell whether a kept draft holds
// anything the downloaded correction does not. Two sets that differ only in the order of
// their pages, in empty page records or in the summary records of earlier saves show the
// same and count as the same.
namespace CorrectionDraft {

struct View {
    QMap<int, PageRecords> pages;  // by page number; pages without marks or comment left out
    QString overallComment;         // as a memo gives it back (CorrectionRecords::memoText)
    ScoreValues scores;
    QList<QByteArray> imagePages;   // the pictures of the image page records, in order

    friend bool operator==(const View &, const View &);
};

// The view of a correction set as the workspace takes it over (CorrectionRecords::takeOver,
// then restorePage for every page key "PAGE" + n, each mark as the board holds it once drawn). Raises MaruError when the set lacks a
// field the workspace reads.
View viewOf(const RecordSet &set);

// The point box after opening a set with the launch's point, by where the total comes from
// (ScoreSheet::TotalSource).
QString pointAfterOpening(const RecordSet &set, const QString &point, ScoreSheet::TotalSource source);

} // namespace CorrectionDraft
