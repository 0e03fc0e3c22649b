#pragma once

#include <array>
#include <cstdint>

// The board's tools and the items' kinds. Stored by ordinal (correction records keep the
// ordinal, palette buttons carry it as their tag), so the order never changes.
enum class TDrawTool : std::uint8_t {
    dtNone, dtSelect,
    dt11, dt12, dt13, dt14, dt15, dt16, dt17, dt18,
    dt21, dt22, dt23, dt24, dt25, dt26, dt27,
    dt31, dt32, dt33, dt34, dt35,
    dt41, dt42, dt43, dt44, dt45, dt46,
    dtText, dtNumber, dtLeft, dtRight,
};

inline constexpr int kDrawToolCount = 32;

// How a kind shows its Text.
enum class TMarkText : std::uint8_t {
    TopCentre,      // the common rule: Text, if any, centred at the top of the box
    OwnTopCentre,   // drawn by the figure itself, centred at the top (dt14, dt17)
    OwnBottomCentre,// drawn by the figure itself, centred on the bottom line (dt15)
    OwnMiddle,      // drawn by the figure itself, one line centred both ways (dt21, dt41)
    OwnOneLineTop,  // drawn by the figure itself, one line at the top centre (dt42)
    OwnFixedSign,   // a fixed bold sign at the top left (dt44 "?", dt45 "◎")
    OwnTopLeft,     // drawn by the figure itself from the top-left corner (dtText, dtNumber)
};

struct TDrawToolInfo {
    TDrawTool tool;
    const char *name;        // the name in code and in the palette's tag table
    const char *hint;        // palette button hint (UTF-8), nullptr where no button shows one
    const char *meaning;     // what the mark asks for (English, for the marks sheet)
    TMarkText text;
    const char *figure;      // one-line description of the figure (for the marks sheet)

    // True when the figure draws the item's Text itself, so the common top-centre text
    // step is skipped.
    constexpr bool drawsOwnText() const { return text != TMarkText::TopCentre; }
};

// The table of all 32 kinds, indexed by ordinal.
const std::array<TDrawToolInfo, kDrawToolCount> &drawToolTable();
const TDrawToolInfo &drawToolInfo(TDrawTool tool);

// Ordinal conversions. fromOrdinal returns false for a value outside 0..31.
constexpr int toOrdinal(TDrawTool tool) { return static_cast<int>(tool); }
bool drawToolFromOrdinal(int ordinal, TDrawTool &tool);
