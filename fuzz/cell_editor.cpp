// Random event sequences into the cell editor's rules: keys, typed characters, input-method
// preedits and commits, cell selections.
//
// Every sequence: column 0 stays empty, column 21 holds nothing but a hanging mark, the cursor
// stays on a writing or hanging cell inside the grid, and the pending buffer is at most one
// half-width character. When the first byte is even, only input that adds text is sent (insert
// mode, no Backspace, Delete or Insert); then, between two cursor moves, the text typed lands
// as one piece and nothing written before is lost or reordered.
#include "tests/manuscript/editor/TypingInvariants.h"
#include "manuscript/FinishedSyllable.h"
#include "manuscript/FullWidth.h"
#include "manuscript/MarEditLogic.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QString kSyllables = QStringLiteral("가나한글똠햏");
const char kLatin[] = "abXY09.,?!'-~\\";


void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkStructure(const ManuscriptGrid &g, const MarEditLogic &e)
{
    for (int r = 0; r < g.rowCount(); ++r) {
        check(g.cell(ManuscriptGrid::MarginColumn, r).isEmpty());
        const QString &h = g.cell(ManuscriptGrid::HangingColumn, r);
        check(ManuscriptGrid::isEmpty(h) || ManuscriptGrid::IsHangingMark(h));
    }
    check(g.col() >= ManuscriptGrid::FirstColumn && g.col() <= ManuscriptGrid::HangingColumn);
    check(g.row() >= 0 && g.row() < g.rowCount());
    check(cellBytes(e.FPending) <= 1);
}

// What a commit adds to the cells: syllables as they are, ASCII through the full-width
// table; a space adds an empty cell, nothing to the text.
QString textOf(const QString &commit)
{
    QString t;
    for (QChar c : commit)
        if (c.unicode() >= 0x80)
            t += c;
        else if (c.unicode() > 0x20 && c.unicode() < 0x7F)
            t += ToFullWidth(char(c.unicode()));
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const bool strict = data[0] % 2 == 0;
    ManuscriptGrid grid(2 + data[1] % 20);
    for (int i = 0; i < grid.rowCount() * 20; i += 3)
        grid.setCell(1 + i % 20, i / 20, QString(kSyllables[i % kSyllables.size()]));
    MarEditLogic edit(&grid);

    QString before = grid.streamText();
    QString typed;
    // Copies of a finished syllable the input method may still hand over are not typed text:
    // the editor drops them by the rule of FinishedSyllable, which the model follows too.
    FinishedSyllable copies;
    auto runEnds = [&] {
        if (strict) {
            const QString now = grid.streamText();
            check(insertedAsOnePiece(before, typed, now));
            before = now;
            typed.clear();
        }
    };
    // Ops that finish a shown composition commit its syllable first.
    auto finishing = [&] {
        if (edit.composing()) {
            typed += textOf(edit.preedit());
            copies.landed(edit.preedit());
        }
    };
    // A key that reaches the box: when it finishes a composition, copies of that syllable may
    // still come; otherwise it comes after every copy of an earlier one.
    auto key = [&] {
        if (!edit.composing())
            copies.forget();
        finishing();
    };
    // By value: an input method's texts never alias the editor's own preedit.
    auto ime = [&](const QString preedit, const QString commit) {
        const bool finishesShown = edit.composing() && !commit.isEmpty() && commit == edit.preedit() && preedit.isEmpty();
        if (!copies.isCopy(preedit, commit)) {
            typed += textOf(commit);
            // an ASCII character of a commit is handled as typed: it comes after every copy
            for (QChar c : commit)
                if (c.unicode() < 0x80)
                    copies.forget();
            if (finishesShown)
                copies.landed(commit);
        }
        edit.imeEvent(preedit, commit);
    };

    for (std::size_t i = 2; i + 1 < size && i < 2 + 2 * 400; i += 2) {
        const std::uint8_t op = data[i], arg = data[i + 1];
        const QString syllable(kSyllables[arg % kSyllables.size()]);
        const char latin = kLatin[arg % (sizeof kLatin - 1)];
        switch (op % (strict ? 10 : 14)) {
        case 0:
            key();
            typed += textOf(QString(QChar(latin)));
            edit.typeChar(latin);
            break;
        case 1:
            key();
            edit.typeChar(arg % 3 == 0 ? 13 : ' ');
            break;
        case 2:
            ime(syllable, QString());
            break;
        case 3:
            ime(syllable, edit.composing() ? edit.preedit() : QString());
            break;
        case 4:
            ime(QString(), edit.composing() ? edit.preedit() : syllable);
            break;
        case 5:
            ime(QString(), syllable + QChar(latin));
            break;
        case 6:
            ime(QString(), QString()); // the syllable erased inside the input method
            break;
        case 7:
            finishing();
            edit.selectCell(arg % 23, arg / 23 % (grid.rowCount() + 2));
            runEnds();
            break;
        case 8:
            key();
            edit.keyDown(MarEditLogic::Key(arg % 6)); // arrows and page keys
            runEnds();
            break;
        case 9:
            finishing();
            edit.finishComposition();
            break;
        // not text-preserving: only the structure is checked
        case 10:
            key();
            edit.typeChar(8);
            break;
        case 11:
            key();
            edit.keyDown(arg % 2 ? MarEditLogic::Key::Delete : MarEditLogic::Key::Insert);
            break;
        case 12:
            key();
            edit.typeChar(arg); // any byte
            break;
        case 13:
            edit.imeEvent(QString(QChar(0xAC00 + arg * 37)), QString(QChar(arg + 0x20)));
            break;
        }
        checkStructure(grid, edit);
        check(grid.rowCount() < 10000);
    }
    finishing();
    edit.finishComposition();
    runEnds();
    return 0;
}
