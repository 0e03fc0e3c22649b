// The correction board's picture: a full rebuild (RedrawBoard) with 200 marks over a
// 650 x 880 page, one drag step (the frame erased and drawn again) and, as the peer both
// are measured against in the same run, one copy of the finished picture to the window.

#include "BenchSupport.h"
#include "platform/Fonts.h"
#include "board/TBoardItem.h"
#include "board/TBoardItems.h"
#include "board/TMarBoard.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kPageW = 650;
constexpr int kPageH = 880;
constexpr int kMarks = 200;

std::unique_ptr<TMarBoard> makeBoard()
{
    auto board = std::make_unique<TMarBoard>();
    board->resize(kPageW, kPageH);
    QImage page(kPageW, kPageH, QImage::Format_RGB32);
    page.fill(QColor(250, 250, 240));
    {
        QPainter p(&page);
        p.setPen(QColor(120, 170, 120));
        for (int x = 10; x + 29 <= kPageW; x += 29)
            for (int y = 10; y + 29 <= kPageH; y += 29)
                p.drawRect(x, y, 29, 29);
    }
    board->Background = page;
    board->Items().BeginUpdate();
    for (int i = 0; i < kMarks; ++i) {
        TDrawTool tool{};
        drawToolFromOrdinal(2 + i % (kDrawToolCount - 2), tool); // every kind but none/select
        auto item = std::make_unique<TBoardItem>();
        const int x = 10 + (i * 37) % (kPageW - 120), y = 10 + (i * 53) % (kPageH - 80);
        item->SetBounds(x, y, x + 40 + (i % 5) * 15, y + 20 + (i % 4) * 12);
        item->SetDrawTool(tool);
        if (tool == TDrawTool::dt14 || tool == TDrawTool::dt17 || tool == TDrawTool::dt41)
            item->SetText(QString::fromUtf8("고침"));
        if (i % 7 == 0)
            item->SetReportPoint(QStringLiteral("-2"));
        board->Items().Add(std::move(item));
    }
    board->Items().EndUpdate();
    board->SetDrawTool(TDrawTool::dtSelect);
    board->show();
    board->RedrawBoard();
    QCoreApplication::processEvents();
    return board;
}

void mouse(QWidget &w, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), w.mapToGlobal(QPointF(pos)), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

void BM_CopyPicture(benchmark::State &state)
{
    auto board = makeBoard();
    for (auto _ : state) {
        board->Paint();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_CopyPicture)->Unit(benchmark::kMicrosecond);

void BM_RedrawBoard(benchmark::State &state)
{
    auto board = makeBoard();
    for (auto _ : state) {
        board->RedrawBoard();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RedrawBoard)->Unit(benchmark::kMicrosecond);

void BM_DragStep(benchmark::State &state)
{
    auto board = makeBoard();
    // Press inside the topmost mark under (300, 400) and drag it back and forth.
    const TBoardItem *target = nullptr;
    const int i = board->ItemAtPos({300, 400});
    QPoint at(300, 400);
    if (i < 0) {
        target = board->Items().Item(kMarks - 1);
        at = QPoint(target->Left() + 2, target->Top() + 2);
    }
    mouse(*board, QEvent::MouseButtonPress, at, Qt::LeftButton);
    QCoreApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        const QPoint p = at + QPoint(step % 2 ? 3 : -3, step % 2 ? 2 : -2);
        ++step;
        mouse(*board, QEvent::MouseMove, p, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    mouse(*board, QEvent::MouseButtonRelease, at, Qt::NoButton);
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runDrawingBenchmarks(argc, argv, [](RatioReporter &reporter) {
        const auto copy = reporter.times.find("BM_CopyPicture");
        const auto redraw = reporter.times.find("BM_RedrawBoard");
        const auto drag = reporter.times.find("BM_DragStep");
        if (copy != reporter.times.end() && copy->second > 0) {
            if (redraw != reporter.times.end())
                std::printf("RedrawBoard (200 marks, 650x880) / one copy of the picture: %.1f\n",
                            redraw->second / copy->second);
            if (drag != reporter.times.end())
                std::printf("one drag step (frame erased and drawn) / one copy of the picture: %.2f\n",
                            drag->second / copy->second);
        }
        if (redraw != reporter.times.end() && drag != reporter.times.end() && redraw->second > 0)
            std::printf("one drag step / RedrawBoard: %.3f\n", drag->second / redraw->second);
    });
}
