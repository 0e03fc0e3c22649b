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

// The launch fields of every mode, by the member of the workspace frame they go to. A flag
// stays text here; the frame decides what its value means.
struct LaunchValues {
    QString FStudentNo;
    QString FTeacherNo;
    QString FPassword;
    QString FLoadSaved;
    QString FLoadCorrection;
    QString FLectureKey;
    QString FAnswerUrl;
    QString FCorrectionUrl;
    QString FEditable;
    QString FTitle;
    QString FFixSheet;
    QString FGridSheet;
    QString FReportPoint;
    QString FDiscussionUrl;
    QString FScoreSheet;

    // True when the flag text is exactly "1".
    static bool isSet(const QString &flag) { return flag == QLatin1String("1"); }
};

// Copies the fields of the given mode into values, in index order. A required index beyond
// the list raises MaruError at that index, leaving the fields before it copied; an optional
// one that is absent leaves its member empty.
void copyLaunchFields(LaunchMode mode, const QStringList &fields, LaunchValues &values);
