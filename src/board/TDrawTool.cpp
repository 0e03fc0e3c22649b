#include "board/TDrawTool.h"

namespace {
using T = TDrawTool;
using X = TMarkText;

constexpr std::array<TDrawToolInfo, kDrawToolCount> kTable{{
    {T::dtNone, "dtNone", nullptr, "no tool", X::TopCentre, "none"},
    {T::dtSelect, "dtSelect", nullptr, "select, move, resize", X::TopCentre, "none"},
    {T::dt11, "dt11", "띄움표", "open a gap", X::TopCentre, "a V across the box"},
    {T::dt12, "dt12", "둠표", "leave as is", X::TopCentre, "narrow V crossed by two lines"},
    {T::dt13, "dt13", nullptr, "stored kind, no tool", X::TopCentre, "half V crossed by two lines"},
    {T::dt14, "dt14", "고침표: 틀린 글자나 내용을 바꿀때", "replace wording", X::OwnTopCentre,
     "line with both ends bent up"},
    {T::dt15, "dt15", "부호넣음표: 밑에 찍는 문장부호를 넣을때", "insert low punctuation",
     X::OwnBottomCentre, "caret, sign at the bottom"},
    {T::dt16, "dt16", "지움표: 필요 없는 내용을 지울때", "delete", X::TopCentre, "double strike"},
    {T::dt17, "dt17", "넣음표: 글자나 부호가 빠졌을때", "insert", X::OwnTopCentre,
     "bottom line, raised ends, point"},
    {T::dt18, "dt18", "뺌표: 필요없는 글자를 지울때", "remove letters", X::TopCentre,
     "ellipse with a three-loop curl"},
    {T::dt21, "dt21", "살림표", "restore", X::OwnMiddle, "ellipse, text in the middle"},
    {T::dt22, "dt22", "붙임표: 붙여야할 곳이 떨어져 있을때", "join", X::TopCentre, "arch"},
    {T::dt23, "dt23", "둠표", "leave as is (arch)", X::TopCentre, "arch with two strokes"},
    {T::dt24, "dt24", "자리바꿈표: 글자,단어의 앞뒤 순서를 바꿀때", "transpose", X::TopCentre,
     "lying S"},
    {T::dt25, "dt25", "오른자리옮김표: 오른쪽으로 자리를 옮길때", "move right", X::TopCentre,
     "right, across left, back right"},
    {T::dt26, "dt26", "왼자리옮김표: 왼쪽으로 자리를 옮길때", "move left", X::TopCentre,
     "mirror of dt25"},
    {T::dt27, "dt27", "부분자리옮김표: 지시하는 부분만 자리를 옮길때", "move a part",
     X::TopCentre, "ring, stem, arrow down"},
    {T::dt31, "dt31", "줄바꿈표: 한줄로 된것을 두줄로 바꿀때", "break the line", X::TopCentre,
     "step up to the right"},
    {T::dt32, "dt32", "줄이음표: 두줄로 된것을 한줄로 이을때", "join lines", X::TopCentre,
     "foot, step, arrow left"},
    {T::dt33, "dt33", "줄비움표: 줄을 비울 필요가 있을때", "open a line", X::TopCentre,
     "wedge pointing right"},
    {T::dt34, "dt34", "줄붙임표: 줄을 비울 필요가 없을때", "close a line", X::TopCentre,
     "opening parenthesis"},
    {T::dt35, "dt35", "줄서로바꿈표: 위줄과 아랫줄을 서로 바꿀때", "swap lines", X::TopCentre,
     "zigzag"},
    {T::dt41, "dt41", "위치표시표", "position", X::OwnMiddle, "box, text in the middle"},
    {T::dt42, "dt42", "부호지움표: 잘못 직은 문장부호를 서로 바꿀때", "erase punctuation",
     X::OwnOneLineTop, "V over a double line"},
    {T::dt43, "dt43", "톱니표: 좀더 간단히 써야할때", "say it briefly", X::TopCentre,
     "sawtooth"},
    {T::dt44, "dt44", "생각표: 말이 이상하고 뜻이 잘 통하지 않을때", "unclear", X::OwnFixedSign,
     "bold ? and teeth"},
    {T::dt45, "dt45", "칭찬표: 표현이나 생각이 좋아 칭찬할때", "praise", X::OwnFixedSign,
     "bold double circle and teeth"},
    {T::dt46, "dt46", "줄표", "dash", X::TopCentre, "line along the top"},
    {T::dtText, "dtText", "글입력", "free text", X::OwnTopLeft, "text from the top left"},
    {T::dtNumber, "dtNumber", "번호넣기:번호를 써서 넣어주세요", "running number",
     X::OwnTopLeft, "(n) from the top left"},
    {T::dtLeft, "dtLeft", "살림표", "restore (left arc)", X::TopCentre, "left half ellipse"},
    {T::dtRight, "dtRight", "둠표", "leave as is (right arc)", X::TopCentre,
     "right half ellipse"},
}};

static_assert(kTable.size() == kDrawToolCount, "one row per kind");

constexpr bool tableInOrdinalOrder()
{
    for (std::size_t i = 0; i < kTable.size(); ++i)
        if (static_cast<std::size_t>(kTable[i].tool) != i)
            return false;
    return true;
}
static_assert(tableInOrdinalOrder(), "row i describes the kind with ordinal i");
static_assert(toOrdinal(TDrawTool::dtRight) == kDrawToolCount - 1, "32 kinds, 0 to 31");
} // namespace

const std::array<TDrawToolInfo, kDrawToolCount> &drawToolTable()
{
    return kTable;
}

const TDrawToolInfo &drawToolInfo(TDrawTool tool)
{
    return kTable[static_cast<std::size_t>(tool) % kTable.size()];
}

bool drawToolFromOrdinal(int ordinal, TDrawTool &tool)
{
    if (ordinal < 0 || ordinal >= kDrawToolCount)
        return false;
    tool = static_cast<TDrawTool>(ordinal);
    return true;
}
