#include "platform/ReportPreview.h"

#include "platform/Dialogs.h"
#include "platform/Guard.h"

#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

ReportPreview::ReportPreview(const Report::BandReport &report, QWidget *parent)
    : QDialog(parent), m_report(report)
{
    m_pages = report.prepare();
    setWindowTitle(report.title().isEmpty() ? QStringLiteral("미리 보기") : report.title());
    // As large as a page wants, but never larger than the screen (school PCs are often 768
    // pixels high), and centred on it.
    QSize size(900, 1000);
    if (QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        size = size.boundedTo(room.size() * 0.92);
        resize(size);
        move(room.center() - rect().center());
    } else {
        resize(size);
    }

    m_printer = new QPrinter(QPrinter::HighResolution);
    m_printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    m_printer->setFullPage(true);
    m_printer->setDocName(windowTitle());

    m_view = new QPrintPreviewWidget(m_printer, this);
    connect(m_view, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter *printer) { guarded([&] { paintPages(printer); }); });
    connect(m_view, &QPrintPreviewWidget::previewChanged, this, [this] { updatePageLabel(); });

    auto *bar = new QToolBar(this);
    const auto add = [&](const QString &text, void (ReportPreview::*slot)()) {
        QAction *a = bar->addAction(text);
        connect(a, &QAction::triggered, this, [this, slot] { guarded([&] { (this->*slot)(); }); });
        return a;
    };
    add(QStringLiteral("확대"), &ReportPreview::zoomIn);
    add(QStringLiteral("축소"), &ReportPreview::zoomOut);
    add(QStringLiteral("폭 맞춤"), &ReportPreview::fitToWidth);
    bar->addSeparator();
    add(QStringLiteral("처음"), &ReportPreview::firstPage);
    add(QStringLiteral("이전"), &ReportPreview::previousPage);
    m_pageLabel = new QLabel(bar);
    m_pageLabel->setMinimumWidth(70);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_pageLabel);
    add(QStringLiteral("다음"), &ReportPreview::nextPage);
    add(QStringLiteral("마지막"), &ReportPreview::lastPage);
    bar->addSeparator();
    add(QStringLiteral("인쇄"), &ReportPreview::printReport);
    add(QStringLiteral("PDF로 저장"), &ReportPreview::saveAsPdf);
    bar->addSeparator();
    QAction *close = bar->addAction(QStringLiteral("닫기"));
    connect(close, &QAction::triggered, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_view, 1);

    m_view->updatePreview();
    m_view->fitToWidth();
    updatePageLabel();
}

ReportPreview::~ReportPreview()
{
    delete m_view;
    m_view = nullptr;
    delete m_printer;
}

void ReportPreview::paintPages(QPrinter *printer)
{
    printer->setFullPage(true);
    m_report.print(m_pages, *printer);
}

void ReportPreview::updatePageLabel()
{
    if (m_pageLabel)
        m_pageLabel->setText(QStringLiteral("%1 / %2").arg(currentPage()).arg(pageCount()));
}

int ReportPreview::pageCount() const
{
    return m_view->pageCount();
}

int ReportPreview::currentPage() const
{
    return m_view->currentPage();
}

qreal ReportPreview::zoomFactor() const
{
    return m_view->zoomFactor();
}

void ReportPreview::zoomIn()
{
    m_view->zoomIn(1.25);
}

void ReportPreview::zoomOut()
{
    m_view->zoomOut(1.25);
}

void ReportPreview::fitToWidth()
{
    m_view->fitToWidth();
}

void ReportPreview::firstPage()
{
    m_view->setCurrentPage(1);
    updatePageLabel();
}

void ReportPreview::previousPage()
{
    m_view->setCurrentPage(qMax(1, currentPage() - 1));
    updatePageLabel();
}

void ReportPreview::nextPage()
{
    m_view->setCurrentPage(qMin(pageCount(), currentPage() + 1));
    updatePageLabel();
}

void ReportPreview::lastPage()
{
    m_view->setCurrentPage(pageCount());
    updatePageLabel();
}

void ReportPreview::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    printer.setFullPage(true);
    printer.setDocName(windowTitle());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return;
    printer.setFullPage(true);
    QList<Report::Page> pages = m_pages;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        const int from = qBound(1, printer.fromPage(), int(m_pages.size()));
        const int to = qBound(from, printer.toPage() > 0 ? printer.toPage() : from, int(m_pages.size()));
        pages = m_pages.mid(from - 1, to - from + 1);
    }
    m_report.print(pages, printer);
}

void ReportPreview::saveAsPdf()
{
    QString suggested = m_report.title().isEmpty() ? QStringLiteral("report") : m_report.title();
    suggested += QStringLiteral(".pdf");
    const QString path = Dialogs::current().saveFileName(QStringLiteral("PDF로 저장"), suggested,
                                                          QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    m_report.exportPdf(m_pages, path);
}

void ReportPreview::show(const Report::BandReport &report, QWidget *parent)
{
    ReportPreview preview(report, parent);
    preview.exec();
}
