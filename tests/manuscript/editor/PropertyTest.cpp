#include "TypingInvariants.h"
#include "EditorFixture.h"
#include "FakeInputMethod.h"

#include "manuscript/FullWidth.h"

#include <optional>
#include <random>

// Random typing in insert mode at random places: whatever is typed in one place lands there
// as one piece, in the order typed, and everything that was written before stays, in its
// order. The hanging column never holds anything but a mark.
namespace {

const QString kSyllables = QStringLiteral("가나다라한글끝똠햏");
const QString kLatin = QStringLiteral("abcxyzABZ019.,?!'-~()\\");

// How the input method ends each syllable: in one combined event (commit with the next
// preedit), or as ibus and fcitx5 do.
enum class Style { Combined, Ibus, Fcitx5 };

// Types one random item; returns the text it adds to the cells.
QString typeRandomItem(Editor &e, FakeInputMethod *ime, std::mt19937 &rng)
{
    auto pick = [&](const QString &from) { return from[std::uniform_int_distribution<int>(0, from.size() - 1)(rng)]; };
    switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
    case 0:
        e.edit.typeChar(' ');
        return {};
    case 1:
        e.edit.typeChar(13);
        return {};
    case 2:
    case 3: { // a run of syllables through the input method
        QString s;
        for (int n = std::uniform_int_distribution<int>(1, 3)(rng); n > 0; --n)
            s += pick(kSyllables);
        if (!ime) {
            composeKorean(e.edit, s);
            return s;
        }
        ime->type(s);
        // The last syllable ends by a key that is no jamo, by Qt's commit when the focus
        // moves, or by the editor finishing it (a button); copies follow as they do.
        switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
        case 0:
            ime->endHeld();
            break;
        case 1:
            ime->focusChangeCommit();
            ime->later();
            break;
        default:
            e.edit.finishComposition();
            ime->later();
            break;
        }
        return s;
    }
    case 4: { // a syllable committed without a preedit, or with an ASCII character
        const QString s(pick(kSyllables));
        const QChar c = pick(kLatin);
        e.ime(QString(), s + c);
        return s + ToFullWidth(char(c.unicode()));
    }
    default: {
        const QChar c = pick(kLatin);
        e.edit.typeChar(c.unicode());
        return ToFullWidth(char(c.unicode()));
    }
    }
}

void fillRandomly(ManuscriptGrid &g, std::mt19937 &rng)
{
    std::uniform_int_distribution<int> kind(0, 9);
    for (int r = 0; r < g.rowCount() - 4; ++r) {
        for (int c = 1; c <= 20; ++c) {
            const int k = kind(rng);
            if (k < 5)
                g.setCell(c, r, QString(kSyllables[k]));
            else if (k == 5)
                g.setCell(c, r, QStringLiteral("xy"));
            else if (k == 6)
                g.setCell(c, r, QStringLiteral(" "));
        }
        if (kind(rng) < 3)
            g.setCell(21, r, QStringLiteral("."));
    }
}


} // namespace

class TypingProperty : public ::testing::TestWithParam<Style> {};

TEST_P(TypingProperty, RandomInsertsNeverLoseOrReorderText)
{
    for (unsigned seed = 1; seed <= 1000; ++seed) {
        std::mt19937 rng(seed);
        ManuscriptGrid g(std::uniform_int_distribution<int>(2, 24)(rng));
        fillRandomly(g, rng);
        Editor e(std::move(g));
        std::optional<FakeInputMethod> ime;
        if (GetParam() != Style::Combined)
            ime.emplace(GetParam() == Style::Ibus ? Ime::Ibus : Ime::Fcitx5, e.edit);
        for (int run = 0; run < 6; ++run) {
            e.at(std::uniform_int_distribution<int>(1, 21)(rng),
                 std::uniform_int_distribution<int>(0, e.grid.rowCount() - 1)(rng));
            const QString before = e.grid.streamText();
            QString typed;
            for (int n = std::uniform_int_distribution<int>(1, 12)(rng); n > 0; --n)
                typed += typeRandomItem(e, ime ? &*ime : nullptr, rng);
            const QString now = e.grid.streamText();
            ASSERT_TRUE(insertedAsOnePiece(before, typed, now))
                << "seed " << seed << " run " << run << "\nbefore " << before.toStdString() << "\ntyped  "
                << typed.toStdString() << "\nnow    " << now.toStdString();
            for (int r = 0; r < e.grid.rowCount(); ++r) {
                const QString &h = e.grid.cell(ManuscriptGrid::HangingColumn, r);
                ASSERT_TRUE(ManuscriptGrid::isEmpty(h) || ManuscriptGrid::IsHangingMark(h))
                    << "seed " << seed << " row " << r << " hangs " << h.toStdString();
            }
        }
    }
}

std::string styleName(const ::testing::TestParamInfo<Style> &info)
{
    static const char *const names[] = {"Combined", "Ibus", "Fcitx5"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EventStyles, TypingProperty, ::testing::Values(Style::Combined, Style::Ibus, Style::Fcitx5),
                         styleName);
