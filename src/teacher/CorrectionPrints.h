#pragma once

#include "platform/BandReport.h"
#include "platform/RecordSet.h"
#include "teacher/CorrectionRecords.h"

#include <QImage>
#include <QString>
#include <QStringList>

// The teacher's two prints on A4 pages:
// - Report, the pupil's answer with an empty scoring table: one of three data bands by the
//   answer's sheet kind (MasterData1 a grid row of 21 cells, MasterData2 a text line,
//   MasterData3 a scanned page), each with a comment column 156 wide; a summary with two empty
//   boxes and the scoring table.
// - Report2, the correction: each corrected page picture (464 × 792) with its comment in a
//   column 220 wide, the overall comment line by line, the scoring table with the scores and
//   the total point beside it. A page comment longer than its column holds goes on right
//   after its page across the whole width, line by line, so no line of it is lost on paper.
// The scoring table's scores are the report variables p1 … p8 and reportpoint.
class CorrectionPrints {
public:
    CorrectionPrints();
    CorrectionPrints(const CorrectionPrints &) = delete;
    CorrectionPrints &operator=(const CorrectionPrints &) = delete;

    RecordSet cdPrint;  // page rows or page pictures
    RecordSet cdPrint2; // lines of the overall comment
    Report::BandReport Report;
    Report::BandReport Report2;

    // FillAnswerPrint: the answer (sheet form) as print records, by its kind: kinds 0 and 1 its
    // grid rows (at least 21), kind 2 the lines of LText as the pupil broke them, kind 3 its
    // scanned pages (each checked to be a readable JPEG first). Shows the band of the kind
    // (kind 0: none).
    void FillAnswerPrint(const RecordSet &answer);

    // The correction print's data: pages in order, then the overall comment's lines as the
    // hidden 680-pixel memo shows them, and the scores.
    void clearCorrection();
    void addCorrectedPage(const QImage &page, const QString &comment);
    // How a page comment prints: the lines beside its page (wrapped at the column's width),
    // and the lines that go on after the page (wrapped across the whole width; none when the
    // column holds it all).
    struct CommentLayout {
        QStringList column;
        QStringList continued;
    };
    static CommentLayout layOutComment(const QString &comment);
    void setOverallCommentLines(const QStringList &lines);
    void setScores(const ScoreValues &scores, const QString &reportPoint);
    // Pages of image pages print without comments, their pictures 680 × 972 in a band 980 high;
    // corrected pages as described above.
    void showImagePages(bool imagePages);

    // The variable values of the reports (ReportGetValue / Report2GetValue).
    QString ReportGetValue(const QString &name) const;
    QString Report2GetValue(const QString &name) const;

    // The criterion texts of the printed scoring table: three spaces before a group row, four
    // before an item row (without the row's own leading space).
    static QString printedCriterion(int row);

private:
    void buildAnswerReport();
    void buildCorrectionReport();

    Report::RecordSetSource m_source;
    Report::RecordSetSource m_source2;
    // What Report2's page bands print: the page picture and the lines of its comment that its
    // column holds; the lines that go on after each page, and which of them belong to it.
    Report::ListSource m_pages;
    Report::ListSource m_continued;
    QList<QList<int>> m_continuedOf;
    ScoreValues m_scores;
    QString m_reportPoint;
};
