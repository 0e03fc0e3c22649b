#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The launch file that the course's launcher writes: code-page-949 text, fields separated by
// the byte 0x03, field 0 the mode code.
namespace LaunchFile {

// The text as the program reads it: a zero byte ends it; every line break (CR LF, lone CR,
// lone LF) becomes CR LF; a non-empty text always ends with CR LF.
QByteArray normalise(const QByteArray &fileBytes);

// Splits the normalised text at every 0x03. Fields keep their bytes as they stand; only the
// last field is trimmed at both ends of every byte up to 0x20.
QList<QByteArray> splitFields(const QByteArray &text);

// Reads and splits a launch file's bytes into code-page-949-decoded fields.
QStringList fieldsFromBytes(const QByteArray &fileBytes);

} // namespace LaunchFile

enum class LaunchMode { None, Answer, Correction, Review };

// "S001", "T001", "C001" compared exactly; anything else is None.
LaunchMode launchModeOf(const QStringList &fields);

// What the answer editor takes from an S001 launch file. The frame holds these members
// itself (it derives from this struct), so the names are those of the frame.
struct AnswerLaunch {
    QString FStudentNo;
    QString FPassword;
    bool FLoadSaved = false;    // "1": download the saved answer at start
    QString FLectureKey;
    QString FAnswerUrl;
    bool FEditable = true;      // "1"; anything else makes the workspace read-only
    QString FTitle;
    bool FFixSheet = false;     // "1": the sheet kind cannot be switched
    bool FGridSheet = true;     // "0": the manuscript grid; anything else the blank page
    QString FDiscussionUrl;     // optional
};

// What the teacher workspace takes from a T001 or C001 launch file.
struct TeacherLaunch {
    QString FTeacherNo;
    QString FPassword;
    bool FLoadCorrection = false; // "1": download the saved correction (correction mode)
    QString FLectureKey;
    QString FStudentNo;           // correction mode only
    QString FAnswerUrl;
    QString FCorrectionUrl;
    bool FEditable = true;        // "1" in correction mode; always true in review mode
    QString FTitle;
    QString FReportPoint;
    QString FDiscussionUrl;       // optional
    QString FScoreSheet;          // optional: "Y" or "N"
};

// Copy the fields of the launch list into the frame's members, in index order. A required
// index beyond the list raises MaruError at that index, leaving the fields before it copied;
// an optional one that is absent leaves its member as it was.
void copyLaunchFields(const QStringList &fields, AnswerLaunch &values);
// mode is Correction or Review: their lists differ (review has no pupil's number and no
// editable flag, which it sets true).
void copyLaunchFields(LaunchMode mode, const QStringList &fields, TeacherLaunch &values);
