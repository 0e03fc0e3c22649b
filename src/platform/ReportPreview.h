#pragma once

#include "platform/BandReport.h"

#include <QDialog>

class QLabel;
class QPrintPreviewWidget;
class QPrinter;

// The preview window of a band report: zoom, page navigation, print, save as PDF and close.
// Printing asks for a printer in the print dialog; saving asks for a file name through
// Dialogs::current(). Failures of either are shown in the error box (guarded()).
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    // The report must outlive the window; it is prepared once when the window is made.
    explicit ReportPreview(const Report::BandReport &report, QWidget *parent = nullptr);
    ~ReportPreview() override;

    int pageCount() const;
    int currentPage() const;
    qreal zoomFactor() const;

    // The toolbar's actions, callable from code and tests.
    void zoomIn();
    void zoomOut();
    void fitToWidth();
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void printReport();
    void saveAsPdf();

    // Prepares the report and shows the window modally, as the workspaces do.
    static void show(const Report::BandReport &report, QWidget *parent = nullptr);

private:
    void paintPages(QPrinter *printer);
    void updatePageLabel();

    const Report::BandReport &m_report;
    QList<Report::Page> m_pages;
    QPrinter *m_printer = nullptr;
    QPrintPreviewWidget *m_view = nullptr;
    QLabel *m_pageLabel = nullptr;
};
