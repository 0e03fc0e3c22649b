/*
 * Tests the score sheet model by replaying scripts of steps on a fresh ScoreSheet: column-2 edits,
 * deduction ticks, typed totals, launch points, loads and the choice of total source. Each call's
 * returned notices are collected in order. At the end the seven cells, the values() copy, the
 * total, the deduction flag and the notice list are compared with the script. Further tests check
 * which rows take typing, which keys and texts the point box admits, and how intOf reads a whole
 * number, clamping overflow to INT_MAX or INT_MIN.
 */
#include "teacher/ScoreSheet.h"
#include "TestSupport.h"

#include <climits>
#include <vector>

namespace {

// The literals, including the Korean notices, are UTF-8, so they are converted with fromUtf8
// before being compared with the sheet's QStrings.
QString u8(const char *s) { return QString::fromUtf8(s); }

// The scripts pair kNotice50 with row 2, kNotice20 with row 3 and kNotice10 with rows 5 to 7.
// kBelowZero goes with a deduction that would take the total under 0, and kNotice100 with the
// point box. The texts are compared exactly, so they must match the sheet's own.
const char *const kNotice50 = "0 부터 50 이하의 값만 들어갈수 있습니다.";
const char *const kNotice20 = "0 부터 20 이하의 값만 들어갈수 있습니다.";
const char *const kNotice10 = "0 부터 10 이하의 값만 들어갈수 있습니다.";
const char *const kBelowZero = "총점이 0점 미만입니다.";
const char *const kNotice100 = "0 부터 100 점까지만 입력하실 수 있습니다.";

// One thing the teacher (or the workspace) does to the sheet.
struct Step {
    // Edit uses row and text, Launch and TotalEdit use text only, and Load uses loaded. Sheet and
    // Typed choose the total source; Tick and Untick need no data.
    enum Op { Edit, Tick, Untick, Launch, TotalEdit, Load, Sheet, Typed } op;
    int row = 0;
    const char *text = "";
    // Filled only by load(); every other step leaves it value-initialized.
    ScoreValues loaded{};
};

// Steps built by tick(), untick(), inUse() and typed() keep row 0 and an empty text, which the
// test loop never reads for those ops.
Step edit(int row, const char *text) { return {Step::Edit, row, text, {}}; }
Step tick() { return {Step::Tick}; }
Step untick() { return {Step::Untick}; }
Step launch(const char *point) { return {Step::Launch, 0, point, {}}; }
Step typeTotal(const char *text) { return {Step::TotalEdit, 0, text, {}}; }
// p holds the seven column-2 texts, rows 1 to 7, as the record stores them, beside the saved
// deduction flag.
Step load(std::array<QString, 7> p, bool deduction) { return {Step::Load, 0, "", ScoreValues{p, deduction}}; }
// The launch file's score sheet flag: "Y" (the sheet in use) or "N" (the teacher types the total).
Step inUse() { return {Step::Sheet}; }
// With the typed source a load leaves the total alone: in "typed total: load leaves it" the launch
// point 77 survives a load whose sheet would give 60.
Step typed() { return {Step::Typed}; }

struct Script {
    const char *name;
    std::vector<Step> steps;
    // Index 0 is row 1, the subtotal of rows 2 and 3; index 3 is row 4, the subtotal of rows 5 to
    // 7. A refused text stays in its cell but counts as the last accepted value or 0. For example,
    // 51 in row 2 counts 50 and 21 in row 3 counts 20, giving row 1 = 70.
    std::array<const char *, 7> cells; // column 2, rows 1 to 7, after the script
    // The total's text after the script. It is empty where no step set one, as in the point-box
    // scripts ending on an empty entry.
    const char *total;
    bool ticked;
    // Includes notices returned by edits, ticks, point-box entries and loads. Launch and source
    // steps return none that are collected.
    std::vector<const char *> notices; // every notice of the script, in order
};

// Used by scripts that only touch the point box, so every cell must still be empty.
const std::array<const char *, 7> kUntouched{"", "", "", "", "", "", ""};

// Scores giving a total of 15: row 2 = 10, row 5 = 5.
std::vector<Step> total15() { return {edit(2, "10"), edit(5, "5")}; }

// a is taken by value, so the copy is extended and returned and the left operand stays unchanged;
// this lets scripts start from total15().
std::vector<Step> operator+(std::vector<Step> a, const std::vector<Step> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Script> &scripts()
{
    // Built on the first call and reused by every later one. In the deduction scripts 20 points
    // come off the sum of rows 1 and 4. A sum of 20 gives 0 and keeps the box ticked. A sum of 15
    // would give -5, so kBelowZero is returned, the box is unticked and the total stays 15.
    static const std::vector<Script> s = {
        {"one key: subtotal and total follow", {edit(2, "5")}, {"5", "5", "", "0", "", "", ""}, "5", false, {}},
        {"second key past the largest value: notice, cell keeps it, sums keep 5",
         {edit(2, "5"), edit(2, "55")}, {"5", "55", "", "0", "", "", ""}, "5", false, {kNotice50}},
        {"emptied cell counts 0", {edit(2, "30"), edit(2, "")}, {"0", "", "", "0", "", "", ""}, "0", false, {}},
        {"minus one is refused", {edit(3, "-1")}, {"", "", "-1", "", "", "", ""}, "", false, {kNotice20}},
        {"negative number is refused", {edit(6, "-7")}, {"", "", "", "", "", "-7", ""}, "", false, {kNotice10}},
        {"letters, fractions and blanks alone are refused",
         {edit(5, "a"), edit(6, "1.5"), edit(7, " ")}, {"", "", "", "", "a", "1.5", " "}, "", false,
         {kNotice10, kNotice10, kNotice10}},
        {"blanks around a number are accepted", {edit(3, " 7 ")}, {"7", "", " 7 ", "0", "", "", ""}, "7", false, {}},
        {"largest values accepted, one more refused",
         {edit(2, "50"), edit(3, "20"), edit(5, "10"), edit(6, "11"), edit(3, "21"), edit(2, "51")},
         {"70", "51", "21", "10", "10", "11", ""}, "80", false, {kNotice10, kNotice20, kNotice50}},
        {"zero is a score", {edit(2, "0"), edit(7, "0")}, {"0", "0", "", "0", "", "", "0"}, "0", false, {}},
        {"full marks give 100, the deduction 80",
         {edit(2, "50"), edit(3, "20"), edit(5, "10"), edit(6, "10"), edit(7, "10"), tick()},
         {"70", "50", "20", "30", "10", "10", "10"}, "80", true, {}},
        {"unticking gives the 20 points back",
         {edit(2, "50"), edit(3, "20"), edit(5, "10"), edit(6, "10"), edit(7, "10"), tick(), untick()},
         {"70", "50", "20", "30", "10", "10", "10"}, "100", false, {}},
        {"total 15 and the deduction: notice, box unticked, the total stays 15", total15() + std::vector{tick()},
         {"10", "10", "", "5", "5", "", ""}, "15", false, {kBelowZero}},
        {"after the untick the next score change shows the total again",
         total15() + std::vector{tick(), edit(6, "1")}, {"10", "10", "", "6", "5", "1", ""}, "16", false, {kBelowZero}},
        {"deduction on an empty sheet: below 0, unticked, 0", {tick()}, {"0", "", "", "0", "", "", ""}, "0", false,
         {kBelowZero}},
        {"total exactly 20 and the deduction: 0, no notice, box stays",
         {edit(2, "15"), edit(7, "5"), tick()}, {"15", "15", "", "5", "", "", "5"}, "0", true, {}},
        {"ticked box and a score change going below 0: unticked, the total is the sum",
         {edit(2, "30"), tick(), edit(2, "19")}, {"19", "19", "", "0", "", "", ""}, "19", false, {kBelowZero}},
        {"ticking while row 2 holds a refused text: its notice, and the deduction still counts",
         {edit(2, "40"), edit(2, "55"), tick()}, {"40", "55", "", "0", "", "", ""}, "20", true, {kNotice50, kNotice50}},
        {"ticking while row 2 holds a refused text and the sum is below 20: refused as well",
         {edit(2, "10"), edit(2, "55"), tick()}, {"10", "55", "", "0", "", "", ""}, "10", false,
         {kNotice50, kNotice50, kBelowZero, kNotice50}},
        {"the untick after a total below 0 reruns the row-2 check; a refused text counts nothing",
         {edit(2, "-50"), tick(), edit(3, "1")}, {"1", "-50", "1", "0", "", "", ""}, "1", false,
         {kNotice50, kNotice50, kBelowZero, kNotice50}},
        {"a refused text counts nothing when another row recalculates",
         {edit(7, "5"), edit(7, "57"), edit(5, "9")}, {"0", "", "", "9", "9", "", "57"}, "9", false, {kNotice10}},
        {"ticking twice is one change", {edit(2, "40"), tick(), tick()}, {"40", "40", "", "0", "", "", ""}, "20", true, {}},
        {"point box: 150 becomes 100", {typeTotal("150")}, kUntouched, "100", false, {kNotice100}},
        {"point box: 0, 100 and empty are accepted", {typeTotal("0"), typeTotal("100"), typeTotal("")}, kUntouched, "",
         false, {}},
        {"point box: 101 and a long row of digits become 100", {typeTotal("101"), typeTotal("99999999999999999999")},
         kUntouched, "100", false, {kNotice100, kNotice100}},
        {"load without the deduction keeps the launch point",
         {launch("77"), load({"70", "50", "20", "30", "10", "10", "10"}, false)},
         {"70", "50", "20", "30", "10", "10", "10"}, "77", false, {}},
        {"load with the deduction: the saved subtotals less 20",
         {launch("77"), load({"55", "50", "20", "25", "10", "10", "10"}, true)},
         {"55", "50", "20", "25", "10", "10", "10"}, "60", true, {}},
        {"typed total: load leaves it",
         {typed(), launch("77"), load({"55", "50", "20", "25", "10", "10", "10"}, true)},
         {"55", "50", "20", "25", "10", "10", "10"}, "77", true, {}},
        {"load puts refused texts in as they are", {launch("3"), load({"", "abc", "", "", "", "", ""}, true)},
         {"", "abc", "", "", "", "", ""}, "0", false, {kBelowZero, kNotice50}},
        // With the sheet in use the total is always the sheet's: the subtotals of rows 1 and 4
        // less the deduction, whatever the launch file or an earlier step said.
        {"in use: the launch point gives way to the sheet", {inUse(), launch("77")}, kUntouched, "0", false, {}},
        {"in use: load without the deduction shows the sum of the saved subtotals",
         {inUse(), launch("0"), load({"70", "50", "20", "30", "10", "10", "10"}, false)},
         {"70", "50", "20", "30", "10", "10", "10"}, "100", false, {}},
        {"in use: load with the deduction: the saved subtotals less 20",
         {inUse(), launch("77"), load({"70", "50", "20", "30", "10", "10", "10"}, true)},
         {"70", "50", "20", "30", "10", "10", "10"}, "80", true, {}},
        // Found by the randomized check: a refused text beside a ticked deduction was counted
        // when the sheet was loaded, so the reopened sheet and total differed from those saved.
        {"in use: load with the deduction keeps the subtotals saved beside a refused text",
         {inUse(), launch("0"), load({"32", "3", "29", "21", "9", "7", "57"}, true)},
         {"32", "3", "29", "21", "9", "7", "57"}, "33", true, {}},
        {"in use: load keeps the subtotals beside a refused text",
         {inUse(), launch("0"), load({"45", "55", "20", "30", "10", "10", "10"}, false)},
         {"45", "55", "20", "30", "10", "10", "10"}, "75", false, {}},
        {"in use: load with the deduction and a total of 15",
         {inUse(), launch("15"), load({"10", "10", "", "5", "5", "", ""}, true)},
         {"10", "10", "", "5", "5", "", ""}, "15", false, {kBelowZero}},
        {"in use: loading an unticked box over a ticked one recalculates",
         {inUse(), edit(2, "40"), tick(), load({"40", "40", "", "0", "", "", ""}, false)},
         {"40", "40", "", "0", "", "", ""}, "40", false, {}},
        {"in use: subtotals below 0 from a damaged record give 0",
         {inUse(), load({"-30", "", "", "5", "", "", ""}, false)}, {"-30", "", "", "5", "", "", ""}, "0", false, {}},
    };
    return s;
}

// One test walks all scripts; a failure names its script through the trace.
TEST(ScoreSheet, KeystrokeScripts)
{
    for (const Script &script : scripts()) {
        SCOPED_TRACE(script.name);
        // A new sheet per script keeps cells, the deduction and the total source from one script
        // out of the next.
        ScoreSheet sheet;
        QStringList notices;
        for (const Step &step : script.steps) {
            switch (step.op) {
            // Every step that can raise a notice appends what it returns, so the final list also
            // checks the order of notices across steps.
            case Step::Edit: notices << sheet.setEditText(ScoreSheet::kScoreColumn, step.row, u8(step.text)); break;
            case Step::Tick: notices << sheet.setDeduction(true); break;
            case Step::Untick: notices << sheet.setDeduction(false); break;
            // The launch point is set without collecting notices; with the sheet source it gives
            // way to the sheet's own total.
            case Step::Launch: sheet.setTotal(u8(step.text)); break;
            case Step::TotalEdit: notices << sheet.totalEdited(u8(step.text)); break;
            // A load can return several notices. In "load puts refused texts in as they are" it
            // returns kBelowZero and then kNotice50.
            case Step::Load: notices << sheet.load(step.loaded); break;
            case Step::Sheet: sheet.setTotalSource(ScoreSheet::TotalSource::Sheet); break;
            case Step::Typed: sheet.setTotalSource(ScoreSheet::TotalSource::Typed); break;
            }
        }
        // Taken once after all steps, then checked row by row against cell(), so the displayed
        // cells and the saved values must agree.
        const ScoreValues values = sheet.values();
        for (int row = 1; row <= 7; ++row) {
            // Rows are 1-based and the arrays 0-based, hence row - 1.
            EXPECT_EQ(sheet.cell(ScoreSheet::kScoreColumn, row), u8(script.cells[size_t(row - 1)])) << "row " << row;
            EXPECT_EQ(values.p[size_t(row - 1)], u8(script.cells[size_t(row - 1)])) << "p" << row;
        }
        EXPECT_EQ(sheet.total(), u8(script.total));
        // Both the sheet's flag and the values() copy must show the box as the script left it,
        // since a refused deduction unticks it.
        EXPECT_EQ(sheet.deduction(), script.ticked);
        EXPECT_EQ(values.deduction, script.ticked);
        QStringList expected;
        for (const char *n : script.notices)
            expected << u8(n);
        EXPECT_EQ(notices, expected);
    }
}

TEST(ScoreSheet, OnlyTheScoreCellsOfColumnTwoTakeTyping)
{
    // Row 0 and the computed rows 1 and 4, plus any row from 8 up, must refuse typing.
    for (int row = 0; row < ScoreSheet::kRows; ++row) {
        const bool scoreRow = row == 2 || row == 3 || row == 5 || row == 6 || row == 7;
        EXPECT_EQ(ScoreSheet::acceptsTyping(row), scoreRow) << "row " << row;
    }

    // Texts reaching another column or a computed row change no sum.
    ScoreSheet sheet;
    sheet.setEditText(ScoreSheet::kScoreColumn, 2, QStringLiteral("5"));
    // A text aimed at column 1 or at row 8 returns no notice and changes no sum, so the total
    // stays at row 2's 5.
    EXPECT_TRUE(sheet.setEditText(1, 2, QStringLiteral("40")).isEmpty());
    EXPECT_TRUE(sheet.setEditText(ScoreSheet::kScoreColumn, 8, QStringLiteral("40")).isEmpty());
    // Column 1 keeps its own label for row 2.
    EXPECT_EQ(sheet.cell(1, 2), QStringLiteral("(50)"));
    EXPECT_EQ(sheet.cell(ScoreSheet::kScoreColumn, 8), QString());
    EXPECT_EQ(sheet.total(), QStringLiteral("5"));
}

TEST(ScoreSheet, PointBoxTakesDigitsOnly)
{
    // Key_0 to Key_9 are consecutive codes, so the digit's offset from '0' picks the matching key.
    for (char16_t c = u'0'; c <= u'9'; ++c)
        EXPECT_TRUE(ScoreSheet::totalAcceptsKey(Qt::Key_0 + (c - u'0'), {}, QString(QChar(c))));
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char16_t *text;
        // True when totalAcceptsKey lets the key through to the box.
        bool reaches;
    } keys[] = {
        {Qt::Key_A, {}, u"a", false},
        {Qt::Key_Minus, {}, u"-", false},
        {Qt::Key_Plus, Qt::ShiftModifier, u"+", false},
        {Qt::Key_Space, {}, u" ", false},
        {Qt::Key_Period, {}, u".", false},
        {Qt::Key_9, {}, u"\uFF19", false}, // a full-width 9
        {Qt::Key_unknown, {}, u"가", false},
        {Qt::Key_Backspace, {}, u"\b", false},
        {Qt::Key_Backspace, Qt::ControlModifier, u"", false},
        {Qt::Key_Left, {}, u"", true},
        {Qt::Key_Delete, {}, u"\x7f", true},
        {Qt::Key_Return, {}, u"\r", true},
        {Qt::Key_V, Qt::ControlModifier, u"\x16", true}, // paste: what it brings is checked as text
        {Qt::Key_A, Qt::ControlModifier, u"\x01", true},
    };
    // Only ASCII digit texts type into the box. A full-width 9 is refused even with Key_9,
    // Backspace is refused with or without Ctrl, and navigation, Delete, Return and Ctrl shortcuts
    // pass. Pasted text is checked separately by totalAcceptsText.
    for (const Key &k : keys)
        EXPECT_EQ(ScoreSheet::totalAcceptsKey(k.key, k.modifiers, QString::fromUtf16(k.text)), k.reaches)
            << k.key << " " << int(k.modifiers);

    // Any run of ASCII digits, or nothing, is accepted whatever its value. The 100 limit is
    // applied by totalEdited, which turns 150 into 100 with kNotice100.
    for (const char *text : {"", "0", "85", "100", "150", "0007"})
        EXPECT_TRUE(ScoreSheet::totalAcceptsText(QString::fromUtf8(text))) << text;
    for (const char *text : {"ab150", "8.5", " 85", "-5", "８５", "85점"})
        EXPECT_FALSE(ScoreSheet::totalAcceptsText(QString::fromUtf8(text))) << text;
}

TEST(ScoreSheet, WholeNumberOfAText)
{
    struct Case {
        const char *text;
        int value;
    };
    // Blanks around the number and one sign are allowed. Inner blanks, fractions, full-width
    // digits, a lone or doubled sign, and trailing letters all give 0. Values past the int range
    // clamp to INT_MAX or INT_MIN.
    const Case cases[] = {
        {"", 0},      {"5", 5},     {" 5 ", 5},   {"\t12", 12}, {"+5", 5},    {"-5", -5},  {"007", 7},
        {"5a", 0},    {"1.5", 0},   {"-", 0},     {" ", 0},     {"5 5", 0},   {"９", 0},   {"--5", 0},
        {"99999999999999999999", INT_MAX},        {"-99999999999999999999", INT_MIN},
        {"2147483647", INT_MAX},  {"-2147483648", INT_MIN},
    };
    // The quotes in the message make blank and empty texts visible when a case fails.
    for (const Case &c : cases)
        EXPECT_EQ(ScoreSheet::intOf(u8(c.text)), c.value) << '"' << c.text << '"';
}

} // namespace
