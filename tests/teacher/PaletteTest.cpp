/*
 * Checks the teacher's tool palette, kPalette, against a fixed table of thirty buttons, and checks
 * pageListCount against a table of record counts. The first test finds each expected button by
 * name, then compares its grid place, its tool's ordinal and the hint that drawToolInfo gives for
 * that tool. The second test gathers the palette's tools into a set and requires every TDrawTool
 * ordinal except dtNone and dt13 to be present.
 */
#include "teacher/Palette.h"
#include "TestSupport.h"

#include <QString>

#include <set>

namespace {

// The palette as the teacher sees it: place, button, tag and hint of every button.
struct ExpectedButton {
    // Grid place: rows run from 1 to 15 and columns from 1 to 2 in the table below.
    int row;
    int column;
    const char *name;
    int tag;
    const char *hint; // nullptr: no hint
};

// Several hints repeat: 둠표 appears under tags 3, 12 and 31, and 살림표 under 10 and 30. So a button
// is found by its name, not by its hint.
const ExpectedButton kExpected[] = {
    {1, 1, "FlatSpeedButton4", 28, "글입력"},
    {1, 2, "FlatSpeedButton28", 27, "줄표"},
    {2, 1, "FlatSpeedButton3", 3, "둠표"},
    {2, 2, "FlatSpeedButton8", 5, "고침표: 틀린 글자나 내용을 바꿀때"},
    {3, 1, "FlatSpeedButton7", 6, "부호넣음표: 밑에 찍는 문장부호를 넣을때"},
    {3, 2, "FlatSpeedButton2", 2, "띄움표"},
    {4, 1, "FlatSpeedButton6", 8, "넣음표: 글자나 부호가 빠졌을때"},
    {4, 2, "FlatSpeedButton5", 7, "지움표: 필요 없는 내용을 지울때"},
    {5, 1, "FlatSpeedButton11", 14, "오른자리옮김표: 오른쪽으로 자리를 옮길때"},
    {5, 2, "FlatSpeedButton16", 9, "뺌표: 필요없는 글자를 지울때"},
    {6, 1, "FlatSpeedButton10", 16, "부분자리옮김표: 지시하는 부분만 자리를 옮길때"},
    {6, 2, "FlatSpeedButton13", 11, "붙임표: 붙여야할 곳이 떨어져 있을때"},
    {7, 1, "FlatSpeedButton23", 18, "줄이음표: 두줄로 된것을 한줄로 이을때"},
    {7, 2, "FlatSpeedButton12", 13, "자리바꿈표: 글자,단어의 앞뒤 순서를 바꿀때"},
    {8, 1, "FlatSpeedButton22", 20, "줄붙임표: 줄을 비울 필요가 없을때"},
    {8, 2, "FlatSpeedButton9", 15, "왼자리옮김표: 왼쪽으로 자리를 옮길때"},
    {9, 1, "FlatSpeedButton19", 22, "위치표시표"},
    {9, 2, "FlatSpeedButton24", 17, "줄바꿈표: 한줄로 된것을 두줄로 바꿀때"},
    {10, 1, "FlatSpeedButton18", 24, "톱니표: 좀더 간단히 써야할때"},
    {10, 2, "FlatSpeedButton21", 19, "줄비움표: 줄을 비울 필요가 있을때"},
    {11, 1, "FlatSpeedButton26", 26, "칭찬표: 표현이나 생각이 좋아 칭찬할때"},
    {11, 2, "FlatSpeedButton20", 21, "줄서로바꿈표: 위줄과 아랫줄을 서로 바꿀때"},
    {12, 1, "FlatSpeedButton25", 25, "생각표: 말이 이상하고 뜻이 잘 통하지 않을때"},
    {12, 2, "FlatSpeedButton17", 23, "부호지움표: 잘못 직은 문장부호를 서로 바꿀때"},
    {13, 1, "FlatSpeedButton15", 10, "살림표"},
    {13, 2, "FlatSpeedButton14", 12, "둠표"},
    {14, 1, "FlatSpeedButton27", 30, "살림표"},
    {14, 2, "FlatSpeedButton29", 31, "둠표"},
    {15, 1, "FlatSpeedButton1", 29, "번호넣기:번호를 써서 넣어주세요"},
    {15, 2, "btnCursor", 1, nullptr},
};

TEST(Palette, EachButtonSitsInItsPlaceWithItsTagAndHint)
{
    // Equal counts plus every expected name found leaves no room for an extra palette entry with a
    // name of its own.
    ASSERT_EQ(std::size(kExpected), kPalette.size());
    for (const ExpectedButton &e : kExpected) {
        SCOPED_TRACE(e.name);
        const auto it = std::find_if(kPalette.begin(), kPalette.end(),
                                     [&](const PaletteButton &b) { return QString::fromUtf8(b.name) == QString::fromUtf8(e.name); });
        ASSERT_NE(it, kPalette.end());
        EXPECT_EQ(it->row, e.row);
        EXPECT_EQ(it->column, e.column);
        EXPECT_EQ(toOrdinal(it->tool), e.tag);
        // The hint belongs to the tool, not the button, so buttons sharing a tool would share a
        // hint.
        const char *hint = drawToolInfo(it->tool).hint;
        // For btnCursor the hint must be a null pointer, not an empty string.
        if (e.hint == nullptr)
            EXPECT_EQ(hint, nullptr);
        else
            EXPECT_EQ(QString::fromUtf8(hint), QString::fromUtf8(e.hint));
    }
}

TEST(Palette, ToolsCoverEveryKindButNoneAndThirteen)
{
    // A set, so the test proves each tool is present, not that it appears only once.
    std::set<TDrawTool> tools;
    for (const PaletteButton &b : kPalette)
        tools.insert(b.tool);
    for (int ordinal = 0; ordinal < kDrawToolCount; ++ordinal) {
        const auto tool = static_cast<TDrawTool>(ordinal);
        const bool expected = tool != TDrawTool::dtNone && tool != TDrawTool::dt13;
        EXPECT_EQ(tools.count(tool) == 1, expected) << drawToolInfo(tool).name;
    }
}

TEST(PageList, EntriesByKindAndRecords)
{
    struct Case {
        int kind;
        int records;
        int entries;
    };
    // Each case reads kind, records, entries. For kind 1, 29 records still give one entry, 30 give
    // two and 61 give three. Kind 2 gives two at 45 and three at 60. Kind 3 gives one per record
    // and none at zero. Kinds 4 and -1 give none, and kind 1 with -5 records still gives one.
    const Case cases[] = {
        {1, 21, 1},  {1, 29, 1},  {1, 30, 2}, {1, 61, 3}, {0, 21, 1}, {0, 0, 1}, {2, 0, 1},
        {2, 45, 2},  {2, 60, 3},  {3, 4, 4},  {3, 0, 0},  {3, 31, 31}, {4, 30, 0}, {-1, 30, 0},
        {1, -5, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pageListCount(c.kind, c.records), c.entries) << "kind " << c.kind << ", " << c.records << " records";
}

} // namespace
