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

// A launch file read and parsed once: the program's start reads it so, and hands it on to the
// main window, which hands the values of its mode on to the workspace it opens; a launch
// handed over by another start is read the same way.
struct Launch {
    // A launch file is a few hundred bytes; anything larger than this is not one.
    static constexpr qint64 kMaxBytes = 1 << 20;

    enum class State {
        Missing, // no file of that name (or not a regular file)
        Refused, // it cannot be read, or it is too large to be a launch file
        Read,
    };
    QString path;
    State state = State::Missing;
    QString refusal; // Refused: why, for the error box
    LaunchMode mode = LaunchMode::None;
    AnswerLaunch answer;   // mode Answer
    TeacherLaunch teacher; // modes Correction and Review
    // Read: why the fields do not make a launch of its mode (a required field is missing; the
    // values before it are filled). The mode's set-up raises it once its workspace is made.
    QString fieldError;

    // The one reader of launch files; never raises.
    static Launch read(const QString &path);
    // The launch the bytes of a launch file make (state Read).
    static Launch parse(const QByteArray &fileBytes);
    // Raises MaruError with fieldError when there is one.
    void requireFields() const;
};
