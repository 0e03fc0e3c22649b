#pragma once

#include <QFont>

// The program asks for the Korean system fonts by name (굴림체, 굴림, …). Registers
// substitutions so that the same names find an installed Korean font everywhere.
void registerKoreanFonts();

// A plain face of `family` at a size in pixels (a font height of -n in the forms): no italic,
// underline or strike-out, no kerning, so text measures the same everywhere.
QFont makeFont(const QString &family, int pixelSize, bool bold = false);

// 굴림체 at a size in pixels (a font height of −n in the forms), the face of most controls.
QFont gulimCheFont(int pixelSize, bool bold = false);

// `font` at the largest pixel size, up to its own, at which `text` is no wider than `width`
// (at least 1 pixel).
QFont fittedFont(const QFont &font, const QString &text, int width);
