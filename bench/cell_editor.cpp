// One keystroke with its repaint, as the answer editor has it: a key to the cell editor, the
// grid told of the edit and the box moved to the next cell, then the event loop repaints what
// was marked (the rows whose cells changed, the box). The peer is a QPlainTextEdit holding the
// same text, given the same key and repainting what it marks itself; both windows are shown
// (offscreen) and measured in the same run.
//
// Two places: after the text (the pupil writing on; the common case), and before all of it,
// where in insert mode every cell of the 300-row grid moves on by one (every visible row
// changes) while the text edit changes one line. The model alone is measured too.
// Restoring the starting state between keystrokes is not timed. Goal: at most 1.0 x.
#include "BenchSupport.h"
#include "manuscript/ManuscriptCell.h"
#include "manuscript/ManuscriptGridView.h"
#include "manuscript/TMarEdit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include <cstdio>
#include <memory>

namespace {

constexpr int kRows = 300;
const QString kSyllables = QStringLiteral("가나다라마바사아자차카타파하거너더러머버");

void fillGrid(ManuscriptGrid &grid, int rows)
{
    grid.setRowCount(kRows);
    for (int r = 0; r < rows; ++r)
        for (int c = 1; c <= 20; ++c)
            grid.setCell(c, r, QString(kSyllables[(r + c) % kSyllables.size()]));
}

QString sameText(int rows)
{
    QStringList lines;
    for (int r = 0; r < rows; ++r) {
        QString line;
        for (int c = 1; c <= 20; ++c)
            line += kSyllables[(r + c) % kSyllables.size()];
        lines << line;
    }
    return lines.join(u'\n');
}

const QSize kViewSize(ManuscriptGeometry::gridWidth() + 20, 15 * ManuscriptGeometry::kCellSize);

void settle()
{
    QApplication::processEvents();
}

void sendKey(QWidget *to, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(to, &press);
}

// The answer editor's grid, cell editor and the host's reactions to an edit.
struct GridWindow {
    ManuscriptGrid grid;
    ManuscriptGridView view;
    TMarEdit *edt;
    QPoint start; // where each keystroke is typed

    GridWindow(int filledRows, QPoint at) : start(at)
    {
        fillGrid(grid, filledRows);
        view.resize(kViewSize);
        view.setGrid(&grid);
        edt = new TMarEdit(view.viewport());
        edt->setGrid(&grid);
        QObject::connect(edt, &TMarEdit::gridEdited, &view, [this] {
            view.gridChanged();
            placeBox();
        });
        QObject::connect(edt, &TMarEdit::cellChanged, &view, [this](int, int) { placeBox(); });
        view.setTopRow(qMax(0, at.y() - 7));
        view.show();
        edt->show();
        edt->setFocus();
        reset();
    }
    void placeBox()
    {
        const QRect cell = view.cellRect(grid.col(), grid.row());
        edt->move(cell.left() + 5, cell.top() + 6);
    }
    void keystroke()
    {
        sendKey(edt, Qt::Key_A, QStringLiteral("A"));
        settle();
    }
    void reset()
    {
        edt->logic().selectCell(start.x(), start.y());
        edt->logic().keyDown(MarEditLogic::Key::Delete);
        edt->logic().selectCell(start.x(), start.y());
        view.gridChanged();
        placeBox();
        settle();
    }
};

struct TextWindow {
    QPlainTextEdit edit;
    bool atEnd;

    TextWindow(const QString &text, bool end) : atEnd(end)
    {
        edit.resize(kViewSize);
        edit.setPlainText(text);
        edit.show();
        edit.setFocus();
        reset();
    }
    void keystroke()
    {
        sendKey(&edit, Qt::Key_A, QStringLiteral("Ａ"));
        settle();
    }
    void reset()
    {
        QTextCursor c = edit.textCursor();
        if (c.position() > 0 && c.document()->characterAt(c.position() - 1) == QChar(0xFF21))
            c.deletePreviousChar();
        c.movePosition(atEnd ? QTextCursor::End : QTextCursor::Start);
        edit.setTextCursor(c);
        edit.ensureCursorVisible();
        settle();
    }
};

// The text ends at row 120, column 11 (after the syllables of 119 full rows and ten more).
constexpr int kWrittenRows = 120;
std::unique_ptr<GridWindow> gridAtEnd()
{
    auto w = std::make_unique<GridWindow>(kWrittenRows - 1, QPoint(1, kWrittenRows - 1));
    return w;
}

template <typename Window>
void keystrokes(benchmark::State &state, Window &w)
{
    for (auto _ : state) {
        w.keystroke();
        state.PauseTiming();
        w.reset();
        state.ResumeTiming();
    }
}

void BM_GridKeystrokeAtEnd(benchmark::State &state)
{
    GridWindow w(kWrittenRows - 1, QPoint(1, kWrittenRows - 1));
    keystrokes(state, w);
}
void BM_TextEditKeyAtEnd(benchmark::State &state)
{
    TextWindow w(sameText(kWrittenRows - 1), true);
    keystrokes(state, w);
}
void BM_GridKeystrokeBeforeAll(benchmark::State &state)
{
    GridWindow w(kRows, QPoint(1, 0));
    keystrokes(state, w);
}
void BM_TextEditKeyBeforeAll(benchmark::State &state)
{
    TextWindow w(sameText(kRows), false);
    keystrokes(state, w);
}

// The model alone: the edit in the grid, no window.
void BM_GridModelKeystroke(benchmark::State &state)
{
    ManuscriptGrid grid;
    fillGrid(grid, kRows);
    MarEditLogic edit(&grid);
    for (auto _ : state) {
        edit.selectCell(1, 0);
        edit.typeChar('A');
        state.PauseTiming();
        edit.selectCell(1, 0);
        edit.keyDown(MarEditLogic::Key::Delete);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_GridKeystrokeAtEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextEditKeyAtEnd)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridKeystrokeBeforeAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextEditKeyBeforeAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridModelKeystroke)->Unit(benchmark::kMicrosecond);

// Fastest of many keystrokes of each, taken in turn (the resets between are not timed).
template <typename A, typename B>
std::pair<double, double> inTurn(A &a, B &b, int rounds)
{
    using Clock = std::chrono::steady_clock;
    double bestA = 1e300, bestB = 1e300;
    for (int i = 0; i < rounds; ++i) {
        auto t = Clock::now();
        a.keystroke();
        bestA = std::min(bestA, std::chrono::duration<double, std::micro>(Clock::now() - t).count());
        a.reset();
        t = Clock::now();
        b.keystroke();
        bestB = std::min(bestB, std::chrono::duration<double, std::micro>(Clock::now() - t).count());
        b.reset();
    }
    return {bestA, bestB};
}

} // namespace

int main(int argc, char **argv)
{
    return runDrawingBenchmarks(argc, argv, [](RatioReporter &reporter) {
        const auto &t = reporter.times;
        auto ratio = [&](const char *grid, const char *text) {
            if (t.count(grid) && t.count(text))
                std::printf("runs above: %-26s / %-24s = %.2f x\n", grid, text, t.at(grid) / t.at(text));
        };
        std::printf("\n");
        ratio("BM_GridKeystrokeAtEnd", "BM_TextEditKeyAtEnd");
        ratio("BM_GridKeystrokeBeforeAll", "BM_TextEditKeyBeforeAll");

        GridWindow gridEnd(kWrittenRows - 1, QPoint(1, kWrittenRows - 1));
        TextWindow textEnd(sameText(kWrittenRows - 1), true);
        const auto end = inTurn(gridEnd, textEnd, 200);
        GridWindow gridStart(kRows, QPoint(1, 0));
        TextWindow textStart(sameText(kRows), false);
        const auto start = inTurn(gridStart, textStart, 100);
        std::printf("taken in turn, fastest keystroke with its repaint (us):\n");
        std::printf("  after the text:   grid %.0f, text edit %.0f: %.2f x (goal: at most 1.0 x)\n", end.first,
                    end.second, end.first / end.second);
        std::printf("  before all text:  grid %.0f, text edit %.0f: %.2f x (goal: at most 1.0 x; every visible row "
                    "of the grid changes, one line of the text edit)\n",
                    start.first, start.second, start.first / start.second);
    });
}
