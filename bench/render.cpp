// Page pictures and the answer print: rendering one full manuscript page (30 rows of text)
// against copying an already rendered 650 x 880 picture in the same run, and printing a
// 10-page manuscript answer (260 rows, 26 strips an A4 page) and a 10-page scanned answer
// to PDF.

#include "BenchSupport.h"
#include "manuscript/AnswerReport.h"
#include "records/AnswerSheet.h"
#include "platform/Fonts.h"
#include "platform/Jpeg.h"
#include "manuscript/TfrmTemp.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

// Times drawing one manuscript page with TfrmTemp::RenderGridPage against copying that finished
// picture with QPainter, and times preparing and exporting AnswerReport to PDF, once from grid
// cells and once from JPEG scans. fullRows cuts kText into one-character cells, and fullGrid moves
// those rows into AnswerSheet::GridCells. main gives runDrawingBenchmarks a callback that reads
// the recorded times and prints the render/copy ratio and both print times.
const QString kText = QStringLiteral("나는 이번 방학에 어린 왕자를 읽었다. 처음에는 동화라고 생각했는데, "
                                     "읽을수록 어른을 위한 이야기라는 것을 알게 되었다? ");

// Each row gets 20 cells, one character each, read from kText in turn; k carries over between rows
// and wraps with k % size, so row 1 starts at character 20. A 21st cell holds "." on rows 0, 3, 6
// and so on, and is empty on the others.
QList<QStringList> fullRows(int count)
{
    QList<QStringList> rows;
    int k = 0;
    for (int r = 0; r < count; ++r) {
        QStringList cells;
        for (int c = 0; c < 20; ++c)
            cells << kText.mid(k++ % kText.size(), 1);
        cells << (r % 3 == 0 ? QStringLiteral(".") : QString());
        rows << cells;
    }
    return rows;
}

AnswerSheet::GridCells fullGrid(int count)
{
    const QList<QStringList> rows = fullRows(count);
    AnswerSheet::GridCells grid(count);
    for (int r = 0; r < count; ++r)
        for (int c = 1; c <= 21; ++c)
            grid.setCell(r, c, rows[r][c - 1]);
    return grid;
}

void BM_RenderGridPage(benchmark::State &state)
{
    TfrmTemp renderer;
    const QList<QStringList> rows = fullRows(60);
    QImage bitmap;
    for (auto _ : state) {
        renderer.RenderGridPage(rows, bitmap, 2);
        // Keeps the rendered pixels in use, so the render call cannot be optimised away.
        benchmark::DoNotOptimize(bitmap.constBits());
    }
}
BENCHMARK(BM_RenderGridPage)->Unit(benchmark::kMicrosecond);

void BM_CopyRenderedPage(benchmark::State &state)
{
    TfrmTemp renderer;
    QImage page;
    // The page is rendered once, before the loop, so only the copy is timed.
    renderer.RenderGridPage(fullRows(60), page, 2);
    QImage target(page.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        // A new painter is opened each iteration, and end() is called before the bits are used, so
        // the whole copy is inside the timed part.
        QPainter p(&target);
        p.drawImage(0, 0, page);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_CopyRenderedPage)->Unit(benchmark::kMicrosecond);

void BM_PrintGridAnswer10Pages(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("answer.pdf"));
    const AnswerSheet::GridCells grid = fullGrid(260);
    int pages = 0;
    for (auto _ : state) {
        // A fresh report each iteration, so no prepared state from an earlier pass carries over.
        AnswerReport report;
        report.fillGrid(grid);
        report.showBand(AnswerSheet::Grid);
        const QList<Report::Page> prepared = report.prepare();
        report.Report.exportPdf(prepared, path);
        // Only the last iteration's page count is kept; it is reported as the "pages" counter.
        pages = int(prepared.size());
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_PrintGridAnswer10Pages)->Unit(benchmark::kMillisecond);

void BM_PrintScanAnswer10Pages(benchmark::State &state)
{
    // Ten A4 scans at 150 dpi.
    QImage scan(1240, 1754, QImage::Format_RGB32);
    scan.fill(QColor(250, 250, 245));
    {
        QPainter p(&scan);
        p.setFont(QFont(QStringLiteral("굴림"), 28));
        // Starting at y = 120 in steps of 60 gives 27 lines of text.
        for (int y = 120; y < 1700; y += 60)
            p.drawText(100, y, kText);
    }
    // The scan is encoded once, outside the loop. All ten pages share the same bytes, so only
    // report preparation and PDF export are timed.
    const QByteArray jpeg = Jpeg::encode(scan);
    const QList<QByteArray> pages(10, jpeg);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scans.pdf"));
    int count = 0;
    for (auto _ : state) {
        AnswerReport report;
        report.fillScans(pages);
        report.showBand(AnswerSheet::Scan);
        const QList<Report::Page> prepared = report.prepare();
        report.Report.exportPdf(prepared, path);
        count = int(prepared.size());
    }
    state.counters["pages"] = count;
}
BENCHMARK(BM_PrintScanAnswer10Pages)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runDrawingBenchmarks(argc, argv, [](RatioReporter &reporter) {
        const auto render = reporter.times.find("BM_RenderGridPage");
        const auto copy = reporter.times.find("BM_CopyRenderedPage");
        // Each line is printed only when its benchmark appears among the recorded times. The check
        // that copy is greater than zero keeps the ratio from dividing by zero.
        if (render != reporter.times.end() && copy != reporter.times.end() && copy->second > 0)
            std::printf("render one manuscript page: %.0f us; copy of the rendered 650x880 picture: %.0f us; ratio %.1f\n",
                        render->second, copy->second, render->second / copy->second);
        const auto grid = reporter.times.find("BM_PrintGridAnswer10Pages");
        if (grid != reporter.times.end())
            std::printf("print a 10-page manuscript answer to PDF: %.0f ms\n", grid->second);
        const auto scans = reporter.times.find("BM_PrintScanAnswer10Pages");
        if (scans != reporter.times.end())
            std::printf("print a 10-page scanned answer to PDF: %.0f ms\n", scans->second);
    });
}
