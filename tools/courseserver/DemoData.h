#pragma once

#include "records/AnswerSheet.h"

#include <QByteArray>
#include <QStringList>

class CourseStore;

// The demo's pupils, teacher and saved answers.
namespace DemoData {

inline constexpr const char *kPassword = "demo";
inline constexpr const char *kTeacher = "T100";
inline constexpr const char *kGridPupil = "20260001";     // a manuscript answer over three pages
inline constexpr const char *kBlankPupil = "20260002";    // a blank-page answer
inline constexpr const char *kScanPupil = "20260003";     // two scanned pages
inline constexpr const char *kNewPupil = "20260004";      // nothing saved yet
inline constexpr const char *kReadOnlyPupil = "20260005"; // a finished answer, opened read-only
QByteArray initialLectureKey(const QByteArray &number);

// The book report of the demo, paragraph by paragraph.
QStringList bookReport();

// Lays paragraphs out on manuscript paper: each paragraph starts on a new row after one
// empty cell; one character a cell; a "." or "," that would start a row goes into the
// hanging column instead.
AnswerSheet::GridCells layOut(const QStringList &paragraphs);

// Packets of the three sheet kinds.
QByteArray gridAnswer(const QByteArray &studentNo);
QByteArray blankAnswer(const QByteArray &studentNo);
QByteArray scanAnswer(const QByteArray &studentNo, int pages);

// A saved correction of the three-page answer: marks of several kinds on pages 1 and 3 with
// their comments, an overall comment, and scores 40/15/8/7/9 with the length deduction
// (total 59).
QByteArray gridCorrection();
inline constexpr const char *kGridCorrectionPoint = "59";

// Users, answers and the saved correction of the demo: the teacher corrects every pupil of
// the demo.
void seed(CourseStore &store);

} // namespace DemoData
