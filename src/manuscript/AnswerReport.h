#pragma once

#include "records/AnswerSheet.h"
#include "platform/BandReport.h"
#include "platform/RecordSet.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

class QWidget;

// The answer print: an answer of any sheet kind on A4 pages. Its data are the print records
// in cdPrint (one grid row, one text line or one scanned page each); of its three data bands
// only the one of the answer's sheet kind is shown:
//   MasterData1  a manuscript row as 20 red-framed boxes and the hanging mark after them
//   MasterData2  a text line of a blank-page answer, stretching when it wraps
//   MasterData3  a scanned page, scaled to the page with its aspect ratio kept
class AnswerReport {
public:
    AnswerReport();
    AnswerReport(const AnswerReport &) = delete;
    AnswerReport &operator=(const AnswerReport &) = delete;

    // Print records, refilled for every print.
    RecordSet cdPrint;
    Report::BandReport Report;

    // Fill cdPrint (emptied first). Grid: one record per row, trailing empty rows included.
    // Text: one record per line. Scans: one record per JPEG page; every page is decoded
    // first, so bad picture data fails here, before any preview opens.
    void fillGrid(const AnswerSheet::GridCells &grid);
    void fillText(const QStringList &lines);
    void fillScans(const QList<QByteArray> &jpegPages);
    // From an answer in sheet form, by its kind (NType of the first record): kinds 0 and 1
    // the grid, 2 the lines of LText, 3 the pages of LImage; shows that kind's band.
    // Throws MaruError for any other kind.
    void fillFromSheet(const RecordSet &sheet);

    // Shows MasterData<kind> and hides the other two (kind 0 or any other: none shown).
    void showBand(int kind);

    // The prepared pages, a PDF without a window, or the preview window (modal).
    QList<Report::Page> prepare() const { return Report.prepare(); }
    void exportPdf(const QString &path) const { Report.exportPdf(path); }
    void preview(QWidget *parent = nullptr) const;

private:
    Report::RecordSetSource m_source;
};
