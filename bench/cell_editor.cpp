// One keystroke in insert mode at the first cell of a 300-row grid full of syllables: the
// model alone and the model with the repaint of the visible grid, against inserting one
// character at the start of a QPlainTextEdit that holds the same text, in the same run.
// The keystroke is a capital letter: it takes a cell of its own, so the whole text after it
// shifts by one cell. Restoring the starting state between iterations is not timed.
#include "BenchSupport.h"
#include "manuscript/ManuscriptCell.h"
#include "manuscript/ManuscriptGridView.h"
#include "manuscript/TMarEdit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kRows = 300;
const QString kSyllables = QStringLiteral("가나다라마바사아자차카타파하거너더러머버");

void fillGrid(ManuscriptGrid &grid)
{
    grid.setRowCount(kRows);
    for (int r = 0; r < kRows; ++r)
        for (int c = 1; c <= 20; ++c)
            grid.setCell(c, r, QString(kSyllables[(r + c) % kSyllables.size()]));
}

QString sameText()
{
    QStringList lines;
    for (int r = 0; r < kRows; ++r) {
        QString line;
        for (int c = 1; c <= 20; ++c)
            line += kSyllables[(r + c) % kSyllables.size()];
        lines << line;
    }
    return lines.join(u'\n');
}

const QSize kViewSize(ManuscriptGeometry::gridWidth(), 15 * ManuscriptGeometry::kCellSize);

void gridKeystroke(benchmark::State &state, bool repaint)
{
    ManuscriptGrid grid;
    fillGrid(grid);
    ManuscriptGridView view;
    view.resize(kViewSize);
    view.setGrid(&grid);
    TMarEdit edt(view.viewport());
    edt.setGrid(&grid);
    QImage screen(kViewSize, QImage::Format_RGB32);
    MarEditLogic &edit = edt.logic();
    const QString text = grid.streamText();
    for (auto _ : state) {
        edit.selectCell(1, 0);
        edit.typeChar('A');
        if (repaint) {
            view.gridChanged();
            view.render(&screen);
        }
        state.PauseTiming();
        edit.selectCell(1, 0);
        edit.keyDown(MarEditLogic::Key::Delete);
        state.ResumeTiming();
    }
    if (grid.streamText() != text)
        state.SkipWithError("the grid did not come back to its starting state");
}

void textEditInsert(benchmark::State &state, bool repaint)
{
    QPlainTextEdit edit;
    edit.resize(kViewSize);
    edit.setPlainText(sameText());
    QImage screen(kViewSize, QImage::Format_RGB32);
    for (auto _ : state) {
        QTextCursor cursor(edit.document());
        cursor.insertText(QStringLiteral("Ａ"));
        if (repaint)
            edit.render(&screen);
        state.PauseTiming();
        cursor.deletePreviousChar();
        state.ResumeTiming();
    }
}

void BM_GridKeystroke(benchmark::State &state) { gridKeystroke(state, false); }
void BM_GridKeystrokeRepaint(benchmark::State &state) { gridKeystroke(state, true); }
void BM_TextEditInsert(benchmark::State &state) { textEditInsert(state, false); }
void BM_TextEditInsertRepaint(benchmark::State &state) { textEditInsert(state, true); }

BENCHMARK(BM_GridKeystroke);
BENCHMARK(BM_TextEditInsert);
BENCHMARK(BM_GridKeystrokeRepaint);
BENCHMARK(BM_TextEditInsertRepaint);

} // namespace

int main(int argc, char **argv)
{
    return runDrawingBenchmarks(argc, argv, [](RatioReporter &reporter) {
        auto ratio = [&](const char *grid, const char *text) {
            if (reporter.times.count(grid) && reporter.times.count(text))
                std::printf("%-24s %10.0f ns   %-24s %10.0f ns   grid/text = %.2f\n", grid, reporter.times[grid], text,
                            reporter.times[text], reporter.times[grid] / reporter.times[text]);
        };
        ratio("BM_GridKeystroke", "BM_TextEditInsert");
        ratio("BM_GridKeystrokeRepaint", "BM_TextEditInsertRepaint");
    });
}
