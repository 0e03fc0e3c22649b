// The correction board at scale: 1,000 marks over a 650 x 880 page. A full rebuild
// (RedrawBoard) must fit in one 60 Hz frame (16.7 ms); one drag step (the frame erased and
// drawn again) must cost at most one copy of the finished picture to the window, the peer
// measured in the same run. What a drag step repaints is counted from its paint events.
// Every step is timed until its pixels have reached the window system (on X, until the server
// has drawn them), offscreen and then on an X display (Xvfb), each platform's ratios on lines
// of their own.

#include "BenchSupport.h"
#include "platform/Fonts.h"
#include "board/TBoardItem.h"
#include "board/TBoardItems.h"
#include "board/TMarBoard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kPageW = 650;
constexpr int kPageH = 880;
constexpr int kMarks = 1000;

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
    // On X the window paints only once the server has mapped and exposed it.
    QElapsedTimer waited;
    waited.start();
    while (!(board->windowHandle() && board->windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    board->RedrawBoard();
    processEventsAndFlush();
    return board;
}

// Counts the paint events of a widget and the pixels they cover.
struct PaintCounter : QObject {
    long long events = 0, pixels = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint) {
            ++events;
            for (const QRect &r : static_cast<QPaintEvent *>(e)->region())
                pixels += qint64(r.width()) * r.height();
        }
        return false;
    }
};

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
        processEventsAndFlush();
    }
}
BENCHMARK(BM_CopyPicture)->Unit(benchmark::kMicrosecond);

void BM_RedrawBoard(benchmark::State &state)
{
    auto board = makeBoard();
    for (auto _ : state) {
        board->RedrawBoard();
        processEventsAndFlush();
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
        processEventsAndFlush();
    }
    mouse(*board, QEvent::MouseButtonRelease, at, Qt::NoButton);
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);

// Presses inside the topmost mark and returns where; the board is then dragging it.
QPoint pressOnAMark(TMarBoard &board)
{
    const TBoardItem *target = board.Items().Item(kMarks - 1);
    const QPoint at(target->Left() + 2, target->Top() + 2);
    mouse(board, QEvent::MouseButtonPress, at, Qt::LeftButton);
    QCoreApplication::processEvents();
    return at;
}

} // namespace

int main(int argc, char **argv)
{
    return runDrawingBenchmarks(argc, argv, [](RatioReporter &reporter) {
        const auto &t = reporter.times;
        if (t.count("BM_CopyPicture") && t.count("BM_RedrawBoard") && t.count("BM_DragStep"))
            std::printf("\nruns above: RedrawBoard %.2f ms, drag step / copy of the picture = %.2f x\n",
                        t.at("BM_RedrawBoard") / 1e3, t.at("BM_DragStep") / t.at("BM_CopyPicture"));

        auto board = makeBoard();
        const QPoint at = pressOnAMark(*board);
        int step = 0;
        auto dragStep = [&] {
            mouse(*board, QEvent::MouseMove, at + QPoint(step % 2 ? 3 : -3, step % 2 ? 2 : -2), Qt::LeftButton);
            ++step;
            processEventsAndFlush();
        };
        PaintCounter counter;
        board->installEventFilter(&counter);
        const qint64 pictureBefore = board->BoardImage.cacheKey();
        for (int i = 0; i < 10; ++i)
            dragStep();
        const bool rebuilt = board->BoardImage.cacheKey() != pictureBefore;
        const double dragEvents = counter.events / 10.0, dragPixels = counter.pixels / 10.0;
        counter.events = counter.pixels = 0;
        board->Paint();
        QCoreApplication::processEvents();
        std::printf("a drag step repaints %.1f paint event(s) covering %.0f pixels; a copy of the picture %lld covering %lld; "
                    "the picture with the marks was %s by the drag steps\n",
                    dragEvents, dragPixels, counter.events, counter.pixels, rebuilt ? "CHANGED" : "not touched");
        board->removeEventFilter(&counter);

        auto redrawBoard = makeBoard();
        const auto best = fastestInTurn(30, {[&] { dragStep(); },
                                             [&] {
                                                 board->Paint();
                                                 processEventsAndFlush();
                                             },
                                             [&] {
                                                 redrawBoard->RedrawBoard();
                                                 processEventsAndFlush();
                                             }});
        mouse(*board, QEvent::MouseButtonRelease, at, Qt::NoButton);
        const std::string where = platformLabel();
        std::printf("%s, taken in turn, fastest of 30 (us): drag step %.0f, copy of the picture %.0f, RedrawBoard %.0f\n",
                    where.c_str(), best[0], best[1], best[2]);
        std::printf("board drag step / copy of the picture, %s = %.2f x (goal: at most 1.0 x)\n", where.c_str(),
                    best[0] / best[1]);
        std::printf("board RedrawBoard of %d marks / one 60 Hz frame (16.7 ms), %s = %.2f x (goal: at most 1.0 x)\n",
                    kMarks, where.c_str(), best[2] / (1e6 / 60));
    }, /*alsoOnX=*/true);
}
