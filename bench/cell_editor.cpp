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
#include "manuscript/TfmeEditor.h"
#include "platform/DataPacket.h"
#include "records/AnswerSheet.h"
#include "records/FieldLists.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>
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

// --- the real answer editor ------------------------------------------------------------
// The pupil's frame itself (TfmeEditor: grid, cell editor, letter count, the answer marked as
// edited, the draft scheduled), on a 1,500-letter essay in paragraphs and on a full 300-row
// grid; the peer is a QPlainTextEdit holding the same essay as paragraphs, as wide as 20
// syllables so that it wraps them as the grid does. Both get the same input, as keys (a
// full-width letter) and as a Korean input method sends it (the syllable before committed with
// the next one composing), at the end of the text and before all of it. Each input is timed
// with the repaint it causes, the two taken in turn; nothing is reset between inputs (both
// grow alike).

// Paragraph lengths of the essay, in syllables: 1,500 in all.
constexpr int kParagraphs[] = {160, 240, 190, 300, 220, 180, 210};
static_assert(160 + 240 + 190 + 300 + 220 + 180 + 210 == 1500);

QStringList essayParagraphs()
{
    QStringList paragraphs;
    int n = 0;
    for (int length : kParagraphs) {
        QString p;
        for (int i = 0; i < length; ++i, ++n)
            p += kSyllables[(n * 7 + n / 19) % kSyllables.size()];
        paragraphs << p;
    }
    return paragraphs;
}

// The essay on manuscript paper: each paragraph on a new row after a blank first cell.
AnswerSheet::GridCells essayCells()
{
    AnswerSheet::GridCells cells(kRows);
    int row = 0;
    for (const QString &p : essayParagraphs()) {
        int col = 2;
        for (QChar ch : p) {
            if (col > 20) {
                col = 1;
                ++row;
            }
            cells.setCell(row, col++, QString(ch));
        }
        ++row;
    }
    return cells;
}

AnswerSheet::GridCells fullCells()
{
    AnswerSheet::GridCells cells(kRows);
    for (int r = 0; r < kRows; ++r)
        for (int c = 1; c <= 20; ++c)
            cells.setCell(r, c, QString(kSyllables[(r + c) % kSyllables.size()]));
    return cells;
}

struct EditorWindow {
    TfmeEditor editor;

    EditorWindow(const AnswerSheet::GridCells &cells, bool atEnd)
    {
        RecordSet sheet(FieldLists::answerSheet());
        AnswerSheet::appendGridSheet(sheet, QStringLiteral("S1"), cells);
        QBuffer stream;
        stream.setData(DataPacket::write(sheet));
        stream.open(QIODevice::ReadOnly);
        editor.resize(818, 628 - 69);
        editor.clickTag(TfmeEditor::TagGrid);
        editor.LoadAnswer(stream);
        editor.ShowAnswer();
        editor.show();
        editor.edt->setFocus();
        if (!atEnd)
            editor.edt->selectCell(1, 0);
        settle();
    }
    QWidget *target() { return editor.edt; }
};

struct EssayWindow {
    QPlainTextEdit edit;

    EssayWindow(const QStringList &paragraphs, bool atEnd)
    {
        edit.setFont(QFont(QStringLiteral("굴림체"), 16));
        const int line = QFontMetrics(edit.font()).horizontalAdvance(QString(20, QChar(u'가')));
        edit.resize(line + 2 * int(edit.document()->documentMargin()) + edit.frameWidth() * 2
                        + edit.verticalScrollBar()->sizeHint().width() + 4,
                    559);
        edit.setPlainText(paragraphs.join(u'\n'));
        edit.show();
        edit.setFocus();
        QTextCursor c = edit.textCursor();
        c.movePosition(atEnd ? QTextCursor::End : QTextCursor::Start);
        edit.setTextCursor(c);
        edit.ensureCursorVisible();
        settle();
    }
    QWidget *target() { return &edit; }
};

// One input: a key, or one event of a Korean input method (the previous syllable committed,
// the next one composing).
struct Input {
    bool ime;
    int n = 0;
    void operator()(QWidget *to)
    {
        if (!ime) {
            sendKey(to, Qt::Key_A, QStringLiteral("A"));
        } else {
            QInputMethodEvent e(QString(kSyllables[(n + 1) % kSyllables.size()]), {});
            if (n > 0)
                e.setCommitString(QString(kSyllables[n % kSyllables.size()]));
            QApplication::sendEvent(to, &e);
        }
        ++n;
        settle();
    }
};

// The median and the fastest of `count` inputs to each, taken in turn (us).
struct Figures {
    double editorMedian, peerMedian, editorFastest, peerFastest;
};
template <typename A, typename B> Figures inputsInTurn(A &a, B &b, bool ime, int count)
{
    using Clock = std::chrono::steady_clock;
    Input ia{ime}, ib{ime};
    std::vector<double> ta, tb;
    for (int i = 0; i < count; ++i) {
        auto t = Clock::now();
        ia(a.target());
        ta.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
        t = Clock::now();
        ib(b.target());
        tb.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t).count());
    }
    const auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    return {median(ta), median(tb), *std::min_element(ta.begin(), ta.end()),
            *std::min_element(tb.begin(), tb.end())};
}

void realEditorKeystrokes()
{
    struct Case {
        const char *name;
        bool full; // the full 300-row grid, else the essay
        bool atEnd;
        bool ime;
    };
    const Case cases[] = {
        {"editor_key_essay_end", false, true, false},       {"editor_ime_essay_end", false, true, true},
        {"editor_key_essay_start", false, false, false},    {"editor_ime_essay_start", false, false, true},
        {"editor_key_full_grid_end", true, true, false},    {"editor_ime_full_grid_end", true, true, true},
        {"editor_key_full_grid_start", true, false, false}, {"editor_ime_full_grid_start", true, false, true},
    };
    std::printf(
        "\nthe real answer editor against a QPlainTextEdit wrapped to 20 syllables, on the %s platform;\n"
        "median (fastest) of 150 inputs each, taken in turn, with the repaint (us):\n",
        platformLabel().c_str());
    const QStringList essay = essayParagraphs();
    // The full grid's 6,000 syllables for the peer in paragraphs of ten rows (one paragraph
    // of them all would make each of its keys lay out 300 lines: a peer slower than any user's).
    QStringList full;
    QString paragraph;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 1; c <= 20; ++c)
            paragraph += kSyllables[(r + c) % kSyllables.size()];
        if (r % 10 == 9) {
            full << paragraph;
            paragraph.clear();
        }
    }
    // MARU_BENCH_CASE=part-of-a-name runs only the cases named so (and nothing else of the
    // benchmark), MARU_BENCH_INPUTS=N gives them N inputs each (for a profiler).
    const QByteArray only = qgetenv("MARU_BENCH_CASE");
    const int inputs = qEnvironmentVariableIsSet("MARU_BENCH_INPUTS")
        ? qEnvironmentVariableIntValue("MARU_BENCH_INPUTS")
        : 150;
    for (const Case &c : cases) {
        if (!only.isEmpty() && !QByteArray(c.name).contains(only))
            continue;
        EditorWindow editor(c.full ? fullCells() : essayCells(), c.atEnd);
        EssayWindow peer(c.full ? full : essay, c.atEnd);
        const Figures f = inputsInTurn(editor, peer, c.ime, inputs);
        std::printf("  %-28s editor %6.0f (%5.0f)  peer %6.0f (%5.0f)\n", c.name, f.editorMedian,
                    f.editorFastest, f.peerMedian, f.peerFastest);
        std::printf("%s = %.2f x (goal: at most 1.0 x)\n", c.name, f.editorMedian / f.peerMedian);
    }
}

} // namespace

int main(int argc, char **argv)
{
    return runDrawingBenchmarks(
        argc, argv,
        [](RatioReporter &reporter) {
            const auto &t = reporter.times;
            auto ratio = [&](const char *grid, const char *text) {
                if (t.count(grid) && t.count(text))
                    std::printf("runs above: %-26s / %-24s = %.2f x\n", grid, text, t.at(grid) / t.at(text));
            };
            if (qEnvironmentVariableIsSet("MARU_BENCH_CASE")) {
                realEditorKeystrokes(); // the cases asked for, alone
                return;
            }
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
            std::printf("  after the text:   grid %.0f, text edit %.0f: %.2f x (goal: at most 1.0 x)\n",
                        end.first, end.second, end.first / end.second);
            std::printf("  before all text:  grid %.0f, text edit %.0f: %.2f x (goal: at most 1.0 x; every "
                        "visible row "
                        "of the grid changes, one line of the text edit)\n",
                        start.first, start.second, start.first / start.second);
            realEditorKeystrokes();
        },
        true);
}
