#pragma once

#include "board/TDrawTool.h"

#include <QString>

#include <array>

// The teacher's tool palette: thirty buttons in two columns and fifteen rows, one group so that
// exactly one is down. A button's tag is the ordinal of the tool it chooses; its hint is the
// hint of that kind in the mark-kind table.
struct PaletteButton {
    int row;       // from 1
    int column;    // 1 or 2
    TDrawTool tool;
    const char *name;
};

inline constexpr int kPaletteButtonSize = 25;
inline constexpr std::array<int, 2> kPaletteColumnLeft{12, 40};
inline constexpr std::array<int, 15> kPaletteRowTop{24, 52, 80, 108, 140, 168, 196, 224, 252, 280, 308, 336, 364, 392, 420};

inline constexpr std::array<PaletteButton, 30> kPalette{{
    {1, 1, TDrawTool::dtText, "FlatSpeedButton4"},    {1, 2, TDrawTool::dt46, "FlatSpeedButton28"},
    {2, 1, TDrawTool::dt12, "FlatSpeedButton3"},      {2, 2, TDrawTool::dt14, "FlatSpeedButton8"},
    {3, 1, TDrawTool::dt15, "FlatSpeedButton7"},      {3, 2, TDrawTool::dt11, "FlatSpeedButton2"},
    {4, 1, TDrawTool::dt17, "FlatSpeedButton6"},      {4, 2, TDrawTool::dt16, "FlatSpeedButton5"},
    {5, 1, TDrawTool::dt25, "FlatSpeedButton11"},     {5, 2, TDrawTool::dt18, "FlatSpeedButton16"},
    {6, 1, TDrawTool::dt27, "FlatSpeedButton10"},     {6, 2, TDrawTool::dt22, "FlatSpeedButton13"},
    {7, 1, TDrawTool::dt32, "FlatSpeedButton23"},     {7, 2, TDrawTool::dt24, "FlatSpeedButton12"},
    {8, 1, TDrawTool::dt34, "FlatSpeedButton22"},     {8, 2, TDrawTool::dt26, "FlatSpeedButton9"},
    {9, 1, TDrawTool::dt41, "FlatSpeedButton19"},     {9, 2, TDrawTool::dt31, "FlatSpeedButton24"},
    {10, 1, TDrawTool::dt43, "FlatSpeedButton18"},    {10, 2, TDrawTool::dt33, "FlatSpeedButton21"},
    {11, 1, TDrawTool::dt45, "FlatSpeedButton26"},    {11, 2, TDrawTool::dt35, "FlatSpeedButton20"},
    {12, 1, TDrawTool::dt44, "FlatSpeedButton25"},    {12, 2, TDrawTool::dt42, "FlatSpeedButton17"},
    {13, 1, TDrawTool::dt21, "FlatSpeedButton15"},    {13, 2, TDrawTool::dt23, "FlatSpeedButton14"},
    {14, 1, TDrawTool::dtLeft, "FlatSpeedButton27"},  {14, 2, TDrawTool::dtRight, "FlatSpeedButton29"},
    {15, 1, TDrawTool::dtNumber, "FlatSpeedButton1"}, {15, 2, TDrawTool::dtSelect, "btnCursor"},
}};

namespace PaletteCheck {
// Every tool at most once, every place at most once, never dtNone or dt13.
constexpr bool wellFormed()
{
    for (std::size_t i = 0; i < kPalette.size(); ++i) {
        const PaletteButton &a = kPalette[i];
        if (a.tool == TDrawTool::dtNone || a.tool == TDrawTool::dt13)
            return false;
        if (a.row < 1 || a.row > int(kPaletteRowTop.size()) || a.column < 1 || a.column > 2)
            return false;
        for (std::size_t j = i + 1; j < kPalette.size(); ++j) {
            const PaletteButton &b = kPalette[j];
            if (a.tool == b.tool || (a.row == b.row && a.column == b.column))
                return false;
        }
    }
    return true;
}
} // namespace PaletteCheck
static_assert(PaletteCheck::wellFormed(), "palette: a tool or a place twice, or a tool without a button");

// A key per palette button, for the board while it has the focus: a letter or digit a
// proofreader can learn (D for 지움표, delete; R for 고침표, replace; 4 and 6 for the moves left
// and right, as on a number pad; ...). Esc also goes back to the selection arrow.
struct PaletteKey {
    TDrawTool tool;
    char key; // 'A' … 'Z' or '0' … '9'
};

inline constexpr std::array<PaletteKey, 30> kPaletteKeys{{
    {TDrawTool::dtText, 'T'},   {TDrawTool::dt46, 'L'},     {TDrawTool::dt12, 'K'},
    {TDrawTool::dt14, 'R'},     {TDrawTool::dt15, 'P'},     {TDrawTool::dt11, 'S'},
    {TDrawTool::dt17, 'I'},     {TDrawTool::dt16, 'D'},     {TDrawTool::dt25, '6'},
    {TDrawTool::dt18, 'X'},     {TDrawTool::dt27, 'M'},     {TDrawTool::dt22, 'J'},
    {TDrawTool::dt32, 'Y'},     {TDrawTool::dt24, 'W'},     {TDrawTool::dt34, 'C'},
    {TDrawTool::dt26, '4'},     {TDrawTool::dt41, 'F'},     {TDrawTool::dt31, 'B'},
    {TDrawTool::dt43, 'A'},     {TDrawTool::dt33, 'O'},     {TDrawTool::dt45, 'G'},
    {TDrawTool::dt35, '8'},     {TDrawTool::dt44, 'H'},     {TDrawTool::dt42, 'E'},
    {TDrawTool::dt21, 'U'},     {TDrawTool::dt23, '2'},     {TDrawTool::dtLeft, '7'},
    {TDrawTool::dtRight, '9'},  {TDrawTool::dtNumber, 'N'}, {TDrawTool::dtSelect, 'V'},
}};

namespace PaletteCheck {
// Every palette button has exactly one key, and no key serves two buttons.
constexpr bool keysWellFormed()
{
    for (const PaletteButton &b : kPalette) {
        int found = 0;
        for (const PaletteKey &k : kPaletteKeys)
            found += k.tool == b.tool;
        if (found != 1)
            return false;
    }
    for (std::size_t i = 0; i < kPaletteKeys.size(); ++i) {
        const char c = kPaletteKeys[i].key;
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
        for (std::size_t j = i + 1; j < kPaletteKeys.size(); ++j)
            if (kPaletteKeys[j].key == c)
                return false;
    }
    return true;
}
} // namespace PaletteCheck
static_assert(kPaletteKeys.size() == kPalette.size(), "one key per palette button");
static_assert(PaletteCheck::keysWellFormed(), "palette keys: a button without a key, or a key twice");

// The key of a palette tool (0 for a tool without a button).
constexpr char paletteKey(TDrawTool tool)
{
    for (const PaletteKey &k : kPaletteKeys)
        if (k.tool == tool)
            return k.key;
    return 0;
}

// The hint a palette button shows: the hint of its kind, then its key ("지움표: 필요 없는 내용을
// 지울때 (D)"); the selection arrow, which has no hint of its own, shows its keys alone.
QString paletteHint(TDrawTool tool);

// The number of entries of the page list in board mode: for the manuscript and blank-page
// kinds (0, 1, 2) one more than the whole blocks of 30 page lines (30 lines give two pages);
// for scanned answers (3) one per page record; no entries for any other kind.
int pageListCount(int sheetKind, int materialRecords);
