#pragma once

#include "board/TDrawTool.h"
#include "platform/RecordSet.h"
#include "records/FieldLists.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class TBoardItem;

// One mark of a page as its item record holds it. The rectangle is kept as the board item
// holds it (never normalised); DrawTool is the ordinal of the mark's kind as stored, which may
// lie outside the kinds this program knows.
struct MarkRecord {
    qint32 Top = 0;
    qint32 Left = 0;
    qint32 Right = 0;
    qint32 Bottom = 0;
    qint32 FontSize = 0;
    QString FontName;
    qint32 FontColor = 0;
    QString Strings;     // the mark's text, lines separated by CR LF
    qint32 DrawTool = 0; // ordinal of TDrawTool
    qint32 Key = 0;      // millisecond tick taken when the mark was added
    QString reportPoint; // the mark's score text

    friend bool operator==(const MarkRecord &, const MarkRecord &) = default;
};

// The scoring sheet's part of a summary record: p1 … p7 (the score column, rows 1 to 7, as
// their cell texts) and p8 (the length deduction, "TRUE" / "FALSE").
struct ScoreValues {
    std::array<QString, 7> p;
    bool deduction = false;

    friend bool operator==(const ScoreValues &, const ScoreValues &) = default;
};

// What a page holds in the working set: its marks in stored order and its comment.
struct PageRecords {
    QList<MarkRecord> marks;
    QString comment;
};

// The correction record set: every mark of every page (item records, NType 1, with the page
// key), one page record per stored page (only PAGE and M2), the summary record (M1 and the
// scores, appended last by every upload) and the image page records (NType 2). These are
// plain functions over record sets, so the rules are tested without a window.
namespace CorrectionRecords {

// The largest correction packet the program opens: 16 MB. A correction of written pages takes
// a few kilobytes per page of marks; one of scanned pages carries the pages' pictures again,
// so it may be as large as the answer (AnswerSheet::kMaxAnswerBytes) and then some.
inline constexpr qsizetype kMaxCorrectionBytes = 16 * 1024 * 1024;

enum RecordKind : int { ItemRecord = 1, ImagePageRecord = 2 };

// "PAGE" + the page number from 1, no space, no leading zeros.
QString pageKey(int pageNumber);

// An empty set with the correction record's field list.
RecordSet newSet();

// A memo's text as its lines give it back: each line followed by CR LF; "" for an empty memo;
// a final line break adds no empty line.
QString memoText(const QString &text);

// What a mark's item record keeps of its text (Strings, with the CR LF of every line) and of
// its score (reportPoint), in code-page-949 bytes; more is cut when the record is written.
inline constexpr int kMarkTextBytes = FieldLists::kCorrection[CorrectionField::Strings].width;
inline constexpr int kMarkPointBytes = FieldLists::kCorrection[CorrectionField::reportPoint].width;
static_assert(kMarkTextBytes == 255 && kMarkPointBytes == 20);
// The bytes a mark's text as typed (lines separated by line breaks) takes in its record.
qsizetype markTextBytes(const QString &text);

// A text or number mark given a text is sized to it from its top-left corner: its longest line
// (in bytes; the first of equally long lines) measured in the font the mark is drawn with, 4
// pixels more each way. Nothing for other kinds or an empty text (their size stays).
std::optional<QSize> textMarkSize(TDrawTool kind, const QString &text);

// StorePage: writes the marks and the comment of page shownPage (0-based; -1 stores nothing)
// under its page key. The page's earlier records go first, then one item record per mark in
// order and one page record with the comment (memoText). Texts are cut to their field widths
// in code-page-949 bytes. The index on PAGE stays; the range is lifted; changes are folded in.
//
// Records of the page that this program cannot rebuild are never deleted and never become
// marks: they stay in the set as they came, before the page's new records. Such a record is
// one whose NType is neither 1 nor empty (an image page record given a page key, a kind of a
// later version), or an item record (NType 1) whose DrawTool lies outside 0 … 31 or one of
// whose numbers is not a 32-bit integer. So a mark of a kind this program does not know is
// never lost by opening and storing its page. An empty DrawTool reads as 0, like any empty
// number. Fields are found by name; a missing one raises MaruError before anything changes,
// and on any error the set is left as it was.
void storePage(RecordSet &working, int shownPage, const QList<MarkRecord> &marks, const QString &comment);

// RestorePage: the marks (the item records storePage would replace, in record order) and the
// comment (the M2 of the last record of the page whose M2 is not empty) of page pageNumber
// (from 1). A page record never becomes a mark. Leaves the index on PAGE and no range.
PageRecords restorePage(RecordSet &working, int pageNumber);

// Taking over a downloaded set: working becomes a copy of downloaded. The summary record is
// the first record (in stored order) with a non-empty M1; when none has one, the last record
// serves (its M1, empty, is not returned: the overall comment stays as it is). An empty set
// gives nothing. Raises MaruError, before working changes, when M1 or one of p1 … p8 is
// missing from the downloaded definition.
struct Summary {
    std::optional<QString> overallComment; // M1 when the summary was found by its M1
    ScoreValues scores;                    // p8 ticked exactly when it is "TRUE"
};
std::optional<Summary> takeOver(const RecordSet &downloaded, RecordSet &working);

// Building the upload set: upload becomes a copy of working without the records with a
// non-empty M1, and one new summary record last: M1 = memoText(overallComment), p1 … p7 the
// scores, p8 "TRUE" / "FALSE", p9 not written. Changes are folded in. Summary records with an
// empty M1 from earlier uploads stay; only the last record counts when the set is taken over.
void buildUploadSet(const RecordSet &working, RecordSet &upload, const QString &overallComment,
                    const ScoreValues &scores);

// True when the first record of the set is an image page record (NType 2).
bool beginsWithImagePage(const RecordSet &set);

// Conversions between a mark on the board and its record: all eleven fields, the rectangle as
// it is. The running Number is not kept (an item made by itemOf has Number 0). itemOf gives
// nothing for a kind outside the kinds this program knows.
MarkRecord markOf(const TBoardItem &item);
std::unique_ptr<TBoardItem> itemOf(const MarkRecord &mark);

} // namespace CorrectionRecords
