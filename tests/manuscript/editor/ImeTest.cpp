#include "EditorFixture.h"
#include "FakeInputMethod.h"

// Input-method sequences as a Korean input method sends them through Qt.

namespace {

struct ImeCase {
    const char *name;
    std::initializer_list<CellText> start;
    std::pair<int, int> at;
    std::function<void(Editor &)> input;
    std::map<int, QString> rows;
    std::pair<int, int> cursor;
};

const ImeCase kImeCases[] = {
    {"GaNaDa", {{1, 0, "끝"}}, {1, 0}, [](Editor &e) { composeKorean(e.edit, QStringLiteral("가나다")); },
     {{0, "가|나|다|끝"}}, {4, 0}},
    {"HanGeulWithACommittedSpace", {}, {1, 0},
     [](Editor &e) {
         e.ime(QStringLiteral("한"));
         e.ime(QStringLiteral("한"));
         e.ime(QString(), QStringLiteral("한 ")); // the space key commits the syllable and itself
         composeKorean(e.edit, QStringLiteral("글"));
     },
     {{0, "한|_|글"}}, {4, 0}},
    {"HanGeulWithASpaceKey", {}, {1, 0},
     [](Editor &e) {
         e.ime(QStringLiteral("한"));
         e.ime(QString(), QStringLiteral("한"));
         e.edit.typeChar(' ');
         composeKorean(e.edit, QStringLiteral("글"));
     },
     {{0, "한|_|글"}}, {4, 0}},
    {"DigitThenSyllable", {{1, 0, "끝"}}, {1, 0},
     [](Editor &e) {
         e.type(QStringLiteral("1"));
         composeKorean(e.edit, QStringLiteral("가"));
     },
     {{0, "1|가|끝"}}, {3, 0}},
    {"SyllableCommittedInTheHangingColumn", {{20, 0, "다"}}, {21, 0},
     [](Editor &e) { composeKorean(e.edit, QStringLiteral("라")); }, {{0, "_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|다"}, {1, "라"}}, {2, 1}},
    {"SeveralSyllablesInOneCommit", {{1, 0, "끝"}}, {1, 0}, [](Editor &e) { e.ime(QString(), QStringLiteral("가나")); },
     {{0, "가|나|끝"}}, {3, 0}},
    {"CommitWithoutPreedit", {{1, 0, "끝"}}, {1, 0}, [](Editor &e) { e.ime(QString(), QStringLiteral("가")); },
     {{0, "가|끝"}}, {2, 0}},
    {"AsciiCommitIsTyped", {}, {1, 0}, [](Editor &e) { e.ime(QString(), QStringLiteral("aB")); },
     {{0, "a|Ｂ"}}, {3, 0}},
    {"CommitAfterAPendingHalfWidth", {{1, 0, "끝"}}, {1, 0},
     [](Editor &e) {
         e.type(QStringLiteral("x"));
         composeKorean(e.edit, QStringLiteral("가"));
     },
     {{0, "x|가|끝"}}, {3, 0}},
    {"ErasedSyllableLeavesNoGap", {{1, 0, "끝"}}, {1, 0},
     [](Editor &e) {
         e.ime(QStringLiteral("ㄱ"));
         e.ime(QString()); // Backspace inside the input method
     },
     {{0, "끝"}}, {1, 0}},
    {"ErasedSecondSyllableLeavesNoGap", {{1, 0, "끝"}}, {1, 0},
     [](Editor &e) {
         e.ime(QStringLiteral("가"));
         e.ime(QStringLiteral("ㄴ"), QStringLiteral("가"));
         e.ime(QString());
     },
     {{0, "가|끝"}}, {2, 0}},
    {"CharacterWithoutCodePage949FormIsSwallowed", {{1, 0, "끝"}}, {1, 0}, [](Editor &e) { e.ime(QString(), QStringLiteral("😀")); },
     {{0, "끝"}}, {1, 0}},
    {"OverwriteModeReplacesCells", {{1, 0, "일"}, {2, 0, "이"}, {3, 0, "삼"}}, {1, 0},
     [](Editor &e) {
         e.key(MarEditLogic::Key::Insert);
         composeKorean(e.edit, QStringLiteral("가나"));
     },
     {{0, "가|나|삼"}}, {3, 0}},
    {"OverwriteErasedSyllableKeepsTheCell", {{1, 0, "일"}}, {1, 0},
     [](Editor &e) {
         e.key(MarEditLogic::Key::Insert);
         e.ime(QStringLiteral("ㄱ"));
         e.ime(QString());
         e.key(MarEditLogic::Key::Right); // writes the box into the cell
     },
     {{0, "일"}}, {2, 0}},
};

class ImeSequences : public ::testing::TestWithParam<ImeCase> {};

} // namespace

TEST_P(ImeSequences, LandInTheExpectedCells)
{
    const ImeCase &c = GetParam();
    Editor e(makeGrid(c.start));
    e.at(c.at.first, c.at.second);
    c.input(e);
    for (const auto &[row, text] : c.rows)
        EXPECT_EQ(e.row(row), text) << "row " << row;
    EXPECT_EQ(e.cursor(), c.cursor);
    EXPECT_FALSE(e.edit.composing());
}

INSTANTIATE_TEST_SUITE_P(Korean, ImeSequences, ::testing::ValuesIn(kImeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// While a syllable is still shown, the pupil presses a key or clicks another cell. Whether the
// input method commits before the key arrives, commits later, or never, the syllable lands
// once, in the cell where it was composed.
namespace {

enum class ImeBehaviour {
    CommitsFirst, // the commit arrives before the key or the click
    CommitsOnReset, // it hands the syllable over inside the reset call
    CommitsLate,  // it hands the syllable over after the key anyway
    NeverCommits, // it drops the syllable when reset
};

struct LeaveCase {
    const char *name;
    std::function<void(Editor &)> leave;
    std::map<int, QString> rows;
    std::pair<int, int> cursor;
};

const LeaveCase kLeaveCases[] = {
    {"Enter", [](Editor &e) { e.edit.typeChar(13); }, {{0, "가"}, {1, "끝"}}, {1, 1}},
    {"Right", [](Editor &e) { e.key(MarEditLogic::Key::Right); }, {{0, "가|끝"}}, {3, 0}},
    {"Left", [](Editor &e) { e.key(MarEditLogic::Key::Left); }, {{0, "가|끝"}}, {1, 0}},
    {"Space", [](Editor &e) { e.edit.typeChar(' '); }, {{0, "가|_|끝"}}, {3, 0}},
    {"Click", [](Editor &e) { e.edit.selectCell(5, 3); }, {{0, "가|끝"}}, {5, 3}},
};

std::string leaveCaseName(const ::testing::TestParamInfo<std::tuple<LeaveCase, ImeBehaviour>> &info)
{
    static const char *const names[] = {"CommitsFirst", "CommitsOnReset", "CommitsLate", "NeverCommits"};
    return std::string(std::get<0>(info.param).name) + "_" + names[int(std::get<1>(info.param))];
}

class LeavingAComposition : public ::testing::TestWithParam<std::tuple<LeaveCase, ImeBehaviour>> {};

} // namespace

TEST_P(LeavingAComposition, CommitsTheSyllableExactlyOnce)
{
    const auto &[c, behaviour] = GetParam();
    Editor e(makeGrid({{1, 0, "끝"}}));
    e.at(1, 0);
    const QString syllable = QStringLiteral("가");
    int resets = 0;
    e.edit.requestImeReset = [&] {
        ++resets;
        if (behaviour == ImeBehaviour::CommitsOnReset)
            e.ime(QString(), syllable);
    };

    e.ime(syllable);
    if (behaviour == ImeBehaviour::CommitsFirst)
        e.ime(QString(), syllable);
    c.leave(e);
    if (behaviour == ImeBehaviour::CommitsLate)
        e.ime(QString(), syllable);

    for (const auto &[row, text] : c.rows)
        EXPECT_EQ(e.row(row), text) << "row " << row;
    EXPECT_EQ(e.cursor(), c.cursor);
    EXPECT_EQ(e.grid.streamText(), QStringLiteral("가끝"));
    EXPECT_EQ(resets, behaviour == ImeBehaviour::CommitsFirst ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Korean, LeavingAComposition,
    ::testing::Combine(::testing::ValuesIn(kLeaveCases),
                       ::testing::Values(ImeBehaviour::CommitsFirst, ImeBehaviour::CommitsOnReset,
                                         ImeBehaviour::CommitsLate, ImeBehaviour::NeverCommits)),
    leaveCaseName);

TEST(ImeEcho, OnlyTheVeryNextBareCommitIsTakenForAnEcho)
{
    // After a forced commit of 가, the pupil composes a new 가: it arrives with a preedit and
    // must not be mistaken for the echo.
    Editor e;
    e.ime(QStringLiteral("가"));
    e.key(MarEditLogic::Key::Right);
    composeKorean(e.edit, QStringLiteral("가"));
    EXPECT_EQ(e.grid.streamText(), QStringLiteral("가가"));
}

TEST(ImeBox, ShowsTheSyllableInPlaceOfTheSelectedCellText)
{
    Editor e(makeGrid({{1, 0, "끝"}}));
    e.at(1, 0);
    EXPECT_EQ(e.edit.boxText(), QStringLiteral("끝"));
    EXPECT_TRUE(e.edit.hasSelection());
    e.ime(QStringLiteral("가"));
    EXPECT_EQ(e.edit.boxText(), QString());
    EXPECT_EQ(e.edit.preedit(), QStringLiteral("가"));
    e.ime(QStringLiteral("나"), QStringLiteral("가"));
    EXPECT_EQ(e.edit.boxText(), QString()) << "the next cell's text gave way to the new syllable";
    EXPECT_EQ(e.edit.preedit(), QStringLiteral("나"));
}

// The event sequences the real input methods send (see FakeInputMethod.h): typing 가나다 with
// 다 still shown, then what the pupil does next. Whatever order and number of events the
// input method sends, each syllable lands exactly once, and nothing of the cell editor's
// syllable reaches the widget that has the focus afterwards.
namespace {

struct RealImeCase {
    const char *name;
    // Returns what a save in the middle of it stored.
    std::function<QString(FakeInputMethod &, Editor &)> act;
    std::map<int, QString> rows;
    QString elsewhere; // what the other widget (the title box) took in
    QString stored;
};

const RealImeCase kRealImeCases[] = {
    {"TypingEndedBySpace",
     [](FakeInputMethod &ime, Editor &e) {
         ime.endHeld();
         e.edit.typeChar(' ');
         return QString();
     },
     {{0, "가|나|다|_|끝"}}, {}, {}},
    {"ClickOnAnotherCellThenTyping",
     [](FakeInputMethod &ime, Editor &e) {
         ime.focusChangeCommit(); // the grid takes the focus on the press
         e.edit.selectCell(5, 3);  // the host selects the pressed cell; the box takes the focus back
         ime.later();
         ime.type(QStringLiteral("라"));
         ime.endHeld();
         e.edit.typeChar(' ');
         return QString();
     },
     {{0, "가|나|다|끝"}, {3, "_|_|_|_|라"}}, {}, {}},
    {"ClickOnTheTitleBoxThenTypingThere",
     [](FakeInputMethod &ime, Editor &) -> QString {
         ime.focusChangeCommit();
         ime.toBox = false;
         ime.resetReaches = false;
         ime.later();
         ime.type(QStringLiteral("라"));
         ime.endHeld();
         return QString();
     },
     {{0, "가|나|다|끝"}}, QStringLiteral("라"), {}},
    {"SaveButton",
     [](FakeInputMethod &ime, Editor &e) {
         e.edit.finishComposition(); // before the record is built
         const QString stored = e.grid.streamText();
         ime.later(); // during the transfer
         return stored;
     },
     {{0, "가|나|다|끝"}}, {}, QStringLiteral("가나다끝")},
    {"SheetButtonMovesTheFocusToTheTitleBox",
     [](FakeInputMethod &ime, Editor &e) {
         e.edit.finishComposition();
         ime.toBox = false;
         ime.resetReaches = false;
         ime.later();
         return QString();
     },
     {{0, "가|나|다|끝"}}, {}, {}},
    {"WindowDeactivatedAndBack",
     [](FakeInputMethod &ime, Editor &e) {
         ime.deactivate();
         ime.later();
         ime.resetReaches = true;
         ime.type(QStringLiteral("라"));
         ime.endHeld();
         e.edit.typeChar(' ');
         return QString();
     },
     {{0, "가|나|다|라|_|끝"}}, {}, {}},
};

class RealImeSequences : public ::testing::TestWithParam<std::tuple<RealImeCase, Ime>> {};

} // namespace

TEST_P(RealImeSequences, EverySyllableLandsOnce)
{
    const auto &[c, kind] = GetParam();
    Editor e(makeGrid({{1, 0, "끝"}}));
    e.at(1, 0);
    FakeInputMethod ime(kind, e.edit);
    ime.type(QStringLiteral("가나다"));
    ASSERT_TRUE(e.edit.composing());
    const QString stored = c.act(ime, e);
    for (const auto &[row, text] : c.rows)
        EXPECT_EQ(e.row(row), text) << "row " << row;
    EXPECT_EQ(stored, c.stored) << "stored by the save";
    EXPECT_EQ(ime.elsewhere, c.elsewhere) << "taken in by the widget with the focus";
    EXPECT_FALSE(e.edit.composing());
}

INSTANTIATE_TEST_SUITE_P(Korean, RealImeSequences,
                         ::testing::Combine(::testing::ValuesIn(kRealImeCases), ::testing::Values(Ime::Ibus, Ime::Fcitx5)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" + imeName(std::get<1>(info.param));
                         });
