#include "EditorFixture.h"

#include "platform/Cp949.h"
#include "manuscript/FullWidth.h"

#include <functional>
#include <random>
#include <span>

TEST(FullWidthTable, StoredCharactersMatchTheirCodePage949Codes)
{
    for (const FullWidth::Entry &e : FullWidth::kTable) {
        const QByteArray bytes = Cp949::encode(QString(QChar(e.stored)));
        QByteArray expected;
        expected.append(char(e.cp949 >> 8)).append(char(e.cp949 & 0xFF));
        EXPECT_EQ(bytes, expected) << "typed " << e.typed;
        EXPECT_EQ(ToFullWidth(e.typed), QString(QChar(e.stored))) << "typed " << e.typed;
    }
}

TEST(FullWidthTable, OtherCharactersAreStoredAsTyped)
{
    for (char c : QByteArray("azAZ09.,'")) {
        if (c >= 'A' && c <= 'Z')
            continue;
        EXPECT_EQ(ToFullWidth(c), QString(QChar(c))) << c;
    }
    EXPECT_EQ(ToFullWidth('A'), QStringLiteral("Ａ"));
    EXPECT_EQ(ToFullWidth('Z'), QStringLiteral("Ｚ"));
}

TEST(ManuscriptGrid, InsertPushesTheLastWritingCellOfEachRowToTheNextRow)
{
    ManuscriptGrid g(3);
    fillRow(g, 0, QStringLiteral("가나다라마바사아자차카타파하가나다라마바"));
    fillRow(g, 1, QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    fillRow(g, 2, QStringLiteral("abcdefghijklmnopqrst"));
    const QString before = g.streamText();
    g.insertCell(5, 0);
    EXPECT_EQ(g.cell(5, 0), QString());
    EXPECT_EQ(g.cell(6, 0), QStringLiteral("마"));
    EXPECT_EQ(g.cell(1, 1), QStringLiteral("바"));
    EXPECT_EQ(g.cell(1, 2), QStringLiteral("T"));
    EXPECT_EQ(g.rowCount(), 4) << "the last cell needs a new row";
    EXPECT_EQ(g.cell(1, 3), QStringLiteral("t"));
    EXPECT_EQ(g.streamText(), before);
}

TEST(ManuscriptGrid, OnlyMarksStayInTheHangingColumnWhenShifting)
{
    // Row 0 ends in "다" at column 20 with "." hanging; an insertion before it moves "다" to
    // the next row while "." follows it.
    ManuscriptGrid g(3);
    g.setCell(20, 0, QStringLiteral("다"));
    g.setCell(21, 0, QStringLiteral("."));
    g.setCell(1, 1, QStringLiteral("라"));
    g.insertCell(20, 0);
    EXPECT_EQ(rowText(g, 0), QString());
    EXPECT_EQ(rowText(g, 1), QStringLiteral("다|.|라"));

    // Deleting it again pulls the mark back into the hanging column.
    g.deleteCells(20, 0);
    EXPECT_EQ(g.cell(20, 0), QStringLiteral("다"));
    EXPECT_EQ(g.cell(21, 0), QStringLiteral("."));
    EXPECT_EQ(rowText(g, 1), QStringLiteral("라"));
}

TEST(ManuscriptGrid, TextLoadedIntoTheHangingColumnIsNeverDropped)
{
    ManuscriptGrid g(2);
    g.setCell(21, 0, QStringLiteral("가")); // not a mark: a damaged answer
    g.setCell(1, 1, QStringLiteral("나"));
    g.insertCell(1, 0);
    EXPECT_EQ(g.streamText(), QStringLiteral("가나"));
    EXPECT_EQ(g.cell(21, 0), QString());
}

TEST(ManuscriptGrid, TrailingEmptyCellsAddNoRows)
{
    ManuscriptGrid g(2);
    fillRow(g, 0, QStringLiteral("가"));
    for (int i = 0; i < 50; ++i)
        g.insertCell(1, 0);
    EXPECT_EQ(g.rowCount(), 3);
    EXPECT_EQ(g.cell(11, 2), QStringLiteral("가"));
}

TEST(ManuscriptGrid, SplitRowKeepsTheTextBeforeTheColumn)
{
    ManuscriptGrid g(2);
    fillRow(g, 0, QStringLiteral("가나다"));
    fillRow(g, 1, QStringLiteral("라"));
    g.splitRow(3, 0);
    EXPECT_EQ(g.rowCount(), 3);
    EXPECT_EQ(rowText(g, 0), QStringLiteral("가|나"));
    EXPECT_EQ(rowText(g, 1), QStringLiteral("가|나|다"));
    EXPECT_EQ(rowText(g, 2), QStringLiteral("라"));
}

// The stream shifts written the plain way: collect every item, write them all back. The grid
// does the same in place, row by row; both must agree on any grid.
namespace {

std::vector<QString> collectFrom(ManuscriptGrid &g, int col, int row)
{
    std::vector<QString> items;
    for (int r = row, c = col; r < g.rowCount(); ManuscriptGrid::advance(c, r)) {
        if (c != ManuscriptGrid::HangingColumn || !ManuscriptGrid::isEmpty(g.cell(c, r)))
            items.push_back(g.cell(c, r));
        g.setCell(c, r, QString());
    }
    return items;
}

void writeFrom(ManuscriptGrid &g, int col, int row, const std::vector<QString> &items)
{
    std::size_t last = items.size();
    while (last > 0 && ManuscriptGrid::isEmpty(items[last - 1]))
        --last;
    for (std::size_t i = 0; i < last; ManuscriptGrid::advance(col, row)) {
        g.growTo(row + 1);
        if (col == ManuscriptGrid::HangingColumn && !ManuscriptGrid::IsHangingMark(items[i]))
            continue;
        g.setCell(col, row, items[i++]);
    }
}

void referenceInsert(ManuscriptGrid &g, int col, int row)
{
    if (!ManuscriptGrid::isEmpty(g.cell(21, g.rowCount() - 1)))
        g.setRowCount(g.rowCount() + 1);
    const std::vector<QString> items = collectFrom(g, col, row);
    int c = col, r = row;
    ManuscriptGrid::advance(c, r);
    writeFrom(g, c, r, items);
}

void referenceDelete(ManuscriptGrid &g, int col, int row)
{
    int c = col, r = row;
    ManuscriptGrid::advance(c, r);
    const std::vector<QString> items = collectFrom(g, c, r);
    g.setCell(col, row, QString());
    writeFrom(g, col, row, items);
}

bool sameCells(const ManuscriptGrid &a, const ManuscriptGrid &b)
{
    const int rows = std::max(a.rowCount(), b.rowCount());
    for (int r = 0; r < rows; ++r)
        for (int c = 1; c <= 21; ++c)
            if (ManuscriptGrid::isEmpty(a.cell(c, r)) != ManuscriptGrid::isEmpty(b.cell(c, r))
                || (!ManuscriptGrid::isEmpty(a.cell(c, r)) && a.cell(c, r) != b.cell(c, r)))
                return false;
    return true;
}

} // namespace

TEST(ManuscriptGrid, InPlaceShiftsAgreeWithCollectingAndWritingBack)
{
    const QString texts[] = {QStringLiteral("가"), QStringLiteral("ab"), QStringLiteral(" "), QString(),
                             QStringLiteral("."), QStringLiteral("？")};
    std::mt19937 rng(7);
    for (int trial = 0; trial < 400; ++trial) {
        ManuscriptGrid g(std::uniform_int_distribution<int>(1, 30)(rng));
        // long runs of hanging marks in most trials: the carried items outgrow a row
        const int marksPercent = trial % 4 == 1 ? 100 : trial % 2 ? 90 : 20;
        for (int r = 0; r < g.rowCount(); ++r) {
            for (int c = 1; c <= 20; ++c)
                g.setCell(c, r, texts[std::uniform_int_distribution<int>(0, 5)(rng)]);
            if (std::uniform_int_distribution<int>(0, 99)(rng) < marksPercent)
                g.setCell(21, r, texts[4 + std::uniform_int_distribution<int>(0, 1)(rng)]);
        }
        const int col = std::uniform_int_distribution<int>(1, 21)(rng);
        const int row = std::uniform_int_distribution<int>(0, g.rowCount() - 1)(rng);
        ManuscriptGrid inserted = g, expected = g;
        inserted.insertCell(col, row);
        referenceInsert(expected, col, row);
        ASSERT_TRUE(sameCells(inserted, expected)) << "insert, trial " << trial << " at " << col << "," << row;
        ManuscriptGrid deleted = g;
        expected = g;
        deleted.deleteCells(col, row, 1);
        referenceDelete(expected, col, row);
        ASSERT_TRUE(sameCells(deleted, expected)) << "delete, trial " << trial << " at " << col << "," << row;
    }
}

namespace {

// Whether the cells hold exactly the same texts; rows one grid lacks count as empty.
bool sameTexts(const ManuscriptGrid &a, const ManuscriptGrid &b)
{
    const int rows = std::max(a.rowCount(), b.rowCount());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < ManuscriptGrid::ColumnCount; ++c)
            if (a.cell(c, r) != b.cell(c, r))
                return false;
    return true;
}

} // namespace

// The revision moves with what the cells hold and with nothing else: the answer editor takes
// a moved revision for an edit of the answer.
TEST(ManuscriptGrid, TheRevisionMovesOnlyWhenTheTextChanges)
{
    using G = ManuscriptGrid;
    struct Case {
        const char *what;
        std::function<void(G &)> act;
        bool moves;
    };
    // Text in rows 0 and 2; rows 3 … 20 are empty.
    const auto start = [] {
        G g;
        g.setCell(1, 0, QStringLiteral("가"));
        g.setCell(21, 0, QStringLiteral("."));
        g.setCell(5, 2, QStringLiteral("나"));
        g.setCell(6, 2, QStringLiteral(" "));
        return g;
    };
    const Case cases[] = {
        {"the cursor moved", [](G &g) { g.setCurrent(7, 12); }, false},
        {"a cell written with its own text", [](G &g) { g.setCell(5, 2, QStringLiteral("나")); }, false},
        {"an empty cell emptied", [](G &g) { g.setCell(9, 9, QString()); }, false},
        {"a cell outside the grid", [](G &g) { g.setCell(3, 99, QStringLiteral("다")); }, false},
        {"a cell written with another text", [](G &g) { g.setCell(5, 2, QStringLiteral("다")); }, true},
        {"a blank cell emptied", [](G &g) { g.setCell(6, 2, QString()); }, true},
        {"empty rows added", [](G &g) { g.growTo(40); }, false},
        {"empty rows removed", [](G &g) { g.setRowCount(3); }, false},
        {"rows with text removed", [](G &g) { g.setRowCount(2); }, true},
        {"an insert after the last text", [](G &g) { g.insertCell(7, 2); }, false},
        {"an insert before text", [](G &g) { g.insertCell(3, 2); }, true},
        {"an insert into the hanging column", [](G &g) { g.insertCell(21, 0); }, true},
        {"a delete after the last text", [](G &g) { g.deleteCells(7, 2, 3); }, false},
        {"a delete at the end of the grid", [](G &g) { g.deleteCells(21, 20); }, false},
        {"a delete before text", [](G &g) { g.deleteCells(1, 1); }, true},
        {"a row split below the text", [](G &g) { g.splitRow(1, 5); }, false},
        {"a row split after the text of its row", [](G &g) { g.splitRow(9, 2); }, true},
        {"a row split above text", [](G &g) { g.splitRow(1, 1); }, true},
        {"the text cleared", [](G &g) { g.clear(); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        G g = start();
        const G before = g;
        c.act(g);
        EXPECT_EQ(g.revision() != before.revision(), c.moves);
        EXPECT_EQ(!sameTexts(g, before), c.moves) << "the case changes the text as it says";
    }

    G empty;
    const quint64 fresh = empty.revision();
    empty.clear();
    EXPECT_EQ(empty.revision(), fresh) << "clearing an empty grid";
    // A load lays out a new answer: always a new revision, whatever the cells held.
    empty.load(AnswerSheet::GridCells());
    EXPECT_NE(empty.revision(), fresh) << "a load";
}

namespace {

// One change of the grid, of any kind the editor makes, at a random place; its name.
const char *randomChange(ManuscriptGrid &g, const std::function<int(int, int)> &pick,
                         std::span<const QString> texts)
{
    const int col = pick(1, 21), row = pick(0, g.rowCount() - 1);
    const QString &text = texts[size_t(pick(0, int(texts.size()) - 1))];
    switch (pick(0, 9)) {
    case 0:
        g.setCell(col, row, text);
        return "set";
    case 1:
    case 2:
        g.insertCell(col, row);
        return "insert";
    case 3:
        g.deleteCells(col, row, pick(1, 3));
        return "delete";
    case 4:
        g.splitRow(col, row);
        return "split";
    case 5:
        g.setRowCount(pick(1, 14));
        return "row count";
    case 6:
        g.growTo(pick(1, 16));
        return "grow";
    case 7:
        g.clear();
        return "clear";
    case 8: {
        AnswerSheet::GridCells cells(pick(1, 5));
        cells.setCell(0, pick(1, 21), text);
        g.load(cells);
        return "load";
    }
    default:
        g.setCurrent(col, row);
        return "cursor";
    }
}

} // namespace

// No change of the text goes unseen: whatever the operation, text that changed moved the
// revision.
TEST(ManuscriptGrid, EveryChangeOfTheTextMovesTheRevision)
{
    const QString texts[] = {QStringLiteral("가"), QStringLiteral("ab"), QStringLiteral(" "), QString(),
                             QStringLiteral(".")};
    std::mt19937 rng(11);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    for (int trial = 0; trial < 300; ++trial) {
        ManuscriptGrid g(pick(1, 8));
        // Sparse text, often none at all after some cell: the shifts that change nothing.
        for (int n = pick(0, 12); n > 0; --n)
            g.setCell(pick(1, 21), pick(0, g.rowCount() - 1), texts[pick(0, 4)]);
        for (int step = 0; step < 20; ++step) {
            const ManuscriptGrid before = g;
            const char *change = randomChange(g, pick, texts);
            if (!sameTexts(g, before))
                ASSERT_NE(g.revision(), before.revision())
                    << "trial " << trial << " step " << step << ": " << change;
        }
    }
}

TEST(ManuscriptGrid, StoredCellsRoundTrip)
{
    ManuscriptGrid g(23);
    g.setCell(1, 0, QStringLiteral("가"));
    g.setCell(21, 0, QStringLiteral("."));
    g.setCell(20, 22, QStringLiteral(" "));
    g.setCell(0, 5, QStringLiteral("margin"));
    const AnswerSheet::GridCells stored = g.storedCells();
    ASSERT_EQ(stored.rowCount(), 23);
    EXPECT_EQ(stored.cell(0, 1), QStringLiteral("가"));
    EXPECT_EQ(stored.cell(0, 21), QStringLiteral("."));
    EXPECT_EQ(stored.cell(22, 20), QStringLiteral(" "));
    ManuscriptGrid back;
    back.load(stored);
    EXPECT_EQ(back.rowCount(), 23);
    EXPECT_EQ(back.storedCells(), stored);
    EXPECT_EQ(back.cell(0, 5), QString()) << "the margin is never stored";
}

// The journal takes any mix of changes back exactly, step by step, and brings them again:
// the row count and every cell as they were, blanks and marks in the hanging column included.
TEST(ManuscriptGrid, TheJournalTakesEveryChangeBackExactly)
{
    const QString texts[] = {QStringLiteral("가"), QStringLiteral("ab"), QStringLiteral(" "), QString(),
                             QStringLiteral("."),  QStringLiteral("？")};
    std::mt19937 rng(23);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    const auto exactly = [](const ManuscriptGrid &a, const ManuscriptGrid &b) {
        if (a.rowCount() != b.rowCount())
            return false;
        for (int r = 0; r < a.rowCount(); ++r)
            if (a.rowCells(r) != b.rowCells(r))
                return false;
        return true;
    };
    for (int trial = 0; trial < 200; ++trial) {
        ManuscriptGrid g(pick(1, 12));
        for (int n = pick(0, 80); n > 0; --n)
            g.setCell(pick(1, 21), pick(0, g.rowCount() - 1), texts[pick(0, 5)]);
        g.keepJournal(true);
        std::vector<ManuscriptGrid> states{g};
        std::vector<ManuscriptGrid::Changes> steps;
        for (int step = 0; step < 15; ++step) {
            // several changes a step: a row changed after rows moved must still be noted
            for (int n = pick(1, 8); n > 0; --n)
                randomChange(g, pick, texts);
            steps.push_back(g.takeJournal());
            states.push_back(g);
        }
        for (int k = int(steps.size()) - 1; k >= 0; --k) {
            const quint64 was = g.revision();
            steps[size_t(k)] = g.revert(std::move(steps[size_t(k)]));
            ASSERT_TRUE(exactly(g, states[size_t(k)])) << "trial " << trial << ", back over step " << k;
            ASSERT_NE(g.revision(), was);
        }
        for (size_t k = 0; k < steps.size(); ++k) {
            steps[k] = g.revert(std::move(steps[k]));
            ASSERT_TRUE(exactly(g, states[k + 1])) << "trial " << trial << ", again over step " << k;
        }
        // Nothing of the reverts was written down, and a copy keeps no journal.
        EXPECT_TRUE(g.takeJournal().empty());
        ManuscriptGrid copy = g;
        copy.setCell(1, 0, QStringLiteral("다"));
        copy.insertCell(1, 0);
        EXPECT_TRUE(copy.takeJournal().empty());
    }
}

// The journal keeps rows packed into one string: every row comes back as it was, a cell longer
// than a length unit holds (a loaded answer may hold anything) included.
TEST(ManuscriptGrid, APackedRowUnpacksAsItWas)
{
    const auto rowOf = [](std::initializer_list<std::pair<int, QString>> cells) {
        ManuscriptGrid::Row row;
        for (const auto &[col, text] : cells)
            row[size_t(col)] = text;
        return row;
    };
    const struct {
        const char *what;
        ManuscriptGrid::Row row;
    } cases[] = {
        {"empty", rowOf({})},
        {"syllables, a pair, a blank and a hung mark",
         rowOf({{1, QStringLiteral("가")},
                {2, QStringLiteral("ab")},
                {3, QStringLiteral(" ")},
                {21, QStringLiteral(".")}})},
        {"a cell of 0xFFFE characters",
         rowOf({{5, QString(0xFFFE, QLatin1Char('x'))}, {6, QStringLiteral("나")}})},
        {"a cell of 0xFFFF characters",
         rowOf({{5, QString(0xFFFF, QLatin1Char('y'))}, {6, QStringLiteral("다")}})},
        {"a cell of 70,000 characters",
         rowOf({{1, QString(70000, QLatin1Char('z'))}, {20, QStringLiteral("라")}})},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ManuscriptGrid::unpackRow(ManuscriptGrid::packRow(c.row)), c.row) << c.what;
}
