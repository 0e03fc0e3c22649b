#include "EditorFixture.h"

#include <map>

namespace {

using Rows = std::map<int, QString>; // row → rowText(); rows not listed are not checked

struct RuleCase {
    const char *name;
    std::initializer_list<CellText> start; // cells of a 21-row grid
    std::pair<int, int> at;                // (column, row) where the box starts
    const char *script;                    // see runScript()
    Rows rows;
    std::pair<int, int> cursor;
    const char *pending = "";
    bool overwrite = false;
};

const QString kRow = QStringLiteral("가나다라마바사아자차카타파하거너더러머버"); // 20 syllables

const RuleCase kCases[] = {
    // half-width characters share a cell
    {"TwoHalfWidthFillOneCell", {}, {1, 0}, "ab", {{0, "ab"}}, {2, 0}},
    {"ThirdHalfWidthStaysPending", {}, {1, 0}, "abc", {{0, "ab|c"}}, {2, 0}, "c"},
    // full-width forms take a cell each
    {"CapitalTakesItsOwnCell", {}, {1, 0}, "A", {{0, "Ａ"}}, {2, 0}},
    {"HalfThenCapital", {}, {1, 0}, "aA", {{0, "a|Ａ"}}, {3, 0}},
    {"HalfThenCapitalAtColumn20LeavesTheHangingColumn", {}, {20, 0}, "aA", {{0, "_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|a"}, {1, "Ａ"}}, {2, 1}},
    {"HalfThenQuestionMarkAtColumn20Hangs", {}, {20, 0}, "a?", {{0, "_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|a|？"}}, {1, 1}},
    // marks
    {"PeriodOnEmptyCellMovesOn", {}, {1, 0}, ".", {{0, "."}}, {2, 0}},
    {"LetterAndPeriodShareACell", {}, {1, 0}, "x.", {{0, "x."}}, {2, 0}},
    {"QuestionMarkIsFullWidth", {}, {1, 0}, "?", {{0, "？"}}, {2, 0}},
    {"QuestionMarkHangsInColumn21", {{20, 0, "다"}}, {21, 0}, "?", {{0, "_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|다|？"}}, {1, 1}},
    {"LetterOnAHangingMarkGoesToTheNextRowBeforeIt", {{20, 0, "다"}, {21, 0, "."}, {1, 1, "라"}}, {21, 0}, "b",
     {{0, "_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|다"}, {1, "b|.|라"}}, {1, 1}, "b"},
    // Hangul through the input method
    {"LetterOnAHangingMarkInOverwriteModeKeepsTheMark", {{21, 0, "."}, {1, 1, "라"}}, {21, 0}, "{Ins}b",
     {{0, "_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|."}, {1, "b"}}, {1, 1}, "b", true},
    {"SyllableInHangingColumnLandsInColumn1", {}, {21, 0}, "<가>", {{0, ""}, {1, "가"}}, {2, 1}},
    {"DigitThenSyllable", {}, {1, 0}, "1<가>", {{0, "1|가"}}, {3, 0}},
    {"SyllablesFillCellAfterCell", {{1, 0, "끝"}}, {1, 0}, "<가나다>", {{0, "가|나|다|끝"}}, {4, 0}},
    {"SyllablesAcrossTheRowEndPushTheNextRow", {{19, 0, "x"}, {1, 1, "끝"}}, {19, 0}, "<가나다>",
     {{0, "_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|가|나"}, {1, "다|x|_|끝"}}, {2, 1}},
    {"SyllableAfterMovingBackFromAPendingCharacterGoesWhereTheCursorIs", {}, {1, 0}, ",z{Left}<글>",
     {{0, "글|,|z"}}, {2, 0}},
    {"SyllableOnAHangingMarkKeepsTheMarkAfterIt", {{20, 0, "다"}, {21, 0, "."}, {1, 1, "라"}}, {21, 0}, "<가>",
     {{0, "_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|다"}, {1, "가|.|라"}}, {2, 1}},
    // arrows
    {"RightSkipsAnEmptyHangingColumn", {}, {20, 0}, "{Right}", {}, {1, 1}},
    {"RightStopsOnAMark", {{21, 0, "."}}, {20, 0}, "{Right}", {}, {21, 0}},
    {"LeftFromColumn1SkipsAnEmptyHangingColumn", {}, {1, 1}, "{Left}", {}, {20, 0}},
    {"UpKeepsTheColumnButSkipsAnEmptyHangingColumn", {{21, 1, "."}}, {21, 1}, "{Up}", {}, {20, 0}},
    {"DownGrowsTheGrid", {}, {3, 20}, "{Down}", {}, {3, 21}},
    {"ArrowWritesTheBox", {}, {1, 0}, "a{Right}", {{0, "a"}}, {2, 0}},
    // backspace
    {"BackspaceAtColumn1GoesToTheHangingColumnAbove", {{1, 3, "가"}}, {1, 3}, "{BS}", {{3, "가"}}, {21, 2}},
    {"BackspaceLiftsACommaIntoTheHangingColumn", {{20, 2, "다"}, {1, 3, ","}, {2, 3, "나"}}, {1, 3}, "{BS}",
     {{2, "_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|다|,"}, {3, "나"}}, {21, 2}},
    {"BackspaceDeletesTheMarkAbove", {{21, 2, "."}, {1, 3, "가"}}, {1, 3}, "{BS}", {{2, ""}, {3, "가"}}, {21, 2}},
    {"BackspaceDeletesThePreviousCell", {{1, 0, "가"}, {2, 0, "나"}, {3, 0, "다"}}, {3, 0}, "{BS}", {{0, "가|다"}}, {2, 0}},
    {"BackspaceInTheBoxErasesThePendingCharacter", {}, {1, 0}, "a{BS}b", {{0, "b"}}, {1, 0}, "b"},
    {"BackspaceAfterAFullCellDeletesIt", {}, {1, 0}, "ab{BS}", {{0, ""}}, {1, 0}},
    {"BackspaceAtTheFirstCellWithSelectionPullsTextBack", {{1, 0, "가"}, {2, 0, "나"}}, {1, 0}, "{BS}", {{0, "나"}}, {1, 0}},
    // enter
    {"EnterAtColumn8", {}, {8, 0}, "{Enter}", {}, {1, 1}},
    {"EnterAfterAPendingCharacterKeepsItOnTheLine", {{1, 0, "끝"}}, {1, 0}, "y{Enter}z", {{0, "y"}, {1, "z|끝"}}, {1, 1}, "z"},
    // space
    {"SpaceAfterAPendingHalfWidth", {{1, 0, "가"}}, {1, 0}, "a ", {{0, "a|_|가"}}, {3, 0}},
    {"SpaceOnAnEmptyCell", {{2, 0, "가"}}, {1, 0}, " ", {{0, "_|_|가"}}, {2, 0}},
    {"SpaceOnAStoredHalfWidthCellMakesRoomBeforeIt", {{1, 0, "x"}}, {1, 0}, " a", {{0, "_|a|x"}}, {2, 0}, "a"},
    {"SpaceOnAFullCell", {{1, 0, "가"}}, {1, 0}, " ", {{0, "_|가"}}, {2, 0}},
    // overwrite mode
    {"OverwriteReplacesCells", {{1, 0, "가"}, {2, 0, "나"}, {3, 0, "다"}}, {1, 0}, "{Ins}A<라>", {{0, "Ａ|라|다"}}, {3, 0}, "", true},
    {"OverwriteSpaceClearsTheCell", {{1, 0, "가"}, {2, 0, "나"}}, {1, 0}, "{Ins} ", {{0, "_|나"}}, {2, 0}, "", true},
    // delete and page keys
    {"DeletePullsTheTextBack", {{1, 0, "가"}, {2, 0, "나"}, {21, 0, "."}, {1, 1, "다"}}, {1, 0}, "{Del}",
     {{0, "나|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|_|."}, {1, "다"}}, {1, 0}},
    {"DeleteTakesAPendingCharacterWithItsCell", {{1, 0, "가"}}, {1, 0}, "x{Del}b", {{0, "b|가"}}, {1, 0}, "b"},
    {"PageDownMovesAPageAndOneRow", {}, {4, 2}, "{PgDn}", {}, {4, 18}},
    {"PageUpMovesAPageUpThenOneRowDown", {}, {4, 20}, "{PgUp}", {}, {4, 6}},
    // swallowed characters
    {"ControlCharactersAreSwallowed", {}, {1, 0}, "\t\x1b\x7f", {{0, ""}}, {1, 0}},
};

class EditingRules : public ::testing::TestWithParam<RuleCase> {};

} // namespace

TEST_P(EditingRules, GiveTheExpectedCellsAndCursor)
{
    const RuleCase &c = GetParam();
    Editor e(makeGrid(c.start));
    e.at(c.at.first, c.at.second);
    runScript(e, QString::fromUtf8(c.script));
    for (const auto &[row, text] : c.rows)
        EXPECT_EQ(e.row(row), text) << "row " << row;
    EXPECT_EQ(e.cursor(), c.cursor);
    EXPECT_EQ(e.edit.FPending, QString::fromUtf8(c.pending));
    EXPECT_EQ(e.edit.FOverwrite, c.overwrite);
    for (int r = 0; r < e.grid.rowCount(); ++r) {
        const QString &hanging = e.grid.cell(ManuscriptGrid::HangingColumn, r);
        EXPECT_TRUE(ManuscriptGrid::isEmpty(hanging) || ManuscriptGrid::IsHangingMark(hanging))
            << "row " << r << " hangs " << hanging.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, EditingRules, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(EditingRules, EnterAtColumn8ContinuesTheRestOnTheNextRow)
{
    ManuscriptGrid g;
    fillRow(g, 0, kRow);
    g.setCell(21, 0, QStringLiteral("."));
    fillRow(g, 1, QStringLiteral("끝"));
    Editor e(std::move(g));
    e.at(8, 0);
    e.type(QStringLiteral("\r"));
    EXPECT_EQ(e.row(0), QStringLiteral("가|나|다|라|마|바|사"));
    EXPECT_EQ(e.row(1), QStringLiteral("아|자|차|카|타|파|하|거|너|더|러|머|버|.|끝"));
    EXPECT_EQ(e.cursor(), std::make_pair(1, 1));
    EXPECT_EQ(e.edit.boxText(), QStringLiteral("아"));
}

TEST(EditingRules, InsertInTheMiddleOfThreeFullRowsLosesNothing)
{
    ManuscriptGrid g(3);
    for (int r = 0; r < 3; ++r)
        fillRow(g, r, kRow);
    Editor e(std::move(g));
    e.at(10, 1);
    runScript(e, QStringLiteral("<한>"));
    EXPECT_EQ(e.grid.cell(10, 1), QStringLiteral("한"));
    EXPECT_EQ(e.grid.cell(1, 2), QStringLiteral("버")) << "the last cell of row 1 opens row 2";
    EXPECT_EQ(e.grid.cell(1, 3), QStringLiteral("버")) << "and the last cell of row 2 a new row";
    EXPECT_EQ(e.grid.streamText(), kRow + kRow.left(9) + QStringLiteral("한") + kRow.mid(9) + kRow);
}
