#pragma once

#include "board/TDrawTool.h"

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

// The number of entries of the page list in board mode: for the manuscript and blank-page
// kinds (0, 1, 2) one more than the whole blocks of 30 page lines (30 lines give two pages);
// for scanned answers (3) one per page record; no entries for any other kind.
int pageListCount(int sheetKind, int materialRecords);
