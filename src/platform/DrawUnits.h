#pragma once

#include <QColor>

#include <cstdint>

// The units the forms, marks and pages were designed in.

// Pixel height of a font of `points` points on the 96-dpi screen the forms, marks and pages
// are designed for, rounded to the nearest pixel as the system does it (9 pt -> 12 px,
// 10 pt -> 13 px, 11 pt -> 15 px, 16 pt -> 21 px), so a text looks the same on the window,
// in a picture and in a print.
constexpr int pointsToPixels(int points)
{
    return points >= 0 ? (points * 96 + 36) / 72 : -((-points * 96 + 36) / 72);
}

// Stored colour values are 32-bit numbers in the order 0x00BBGGRR: 255 is pure red and
// 9624831 (0x92DCFF) is red 255, green 220, blue 146. QColor(0x...) would read them backwards.
inline QColor fromColorValue(std::int32_t value)
{
    return QColor::fromRgb(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

inline std::int32_t toColorValue(const QColor &colour)
{
    return std::int32_t(colour.red() | (colour.green() << 8) | (colour.blue() << 16));
}
