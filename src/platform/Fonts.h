#pragma once

#include <QFont>

// The program asks for the Korean system fonts by name (굴림체, 굴림, …). Registers
// substitutions so that the same names find an installed Korean font everywhere.
void registerKoreanFonts();

// The installed face that `family` stands for: the family itself when it is installed, else
// the first installed substitute that registerKoreanFonts gives it (the family itself when
// none is). Looked up once per family.
QString installedFamily(const QString &family);

// A plain face of `family` (its installed face) at a size in pixels (a font height of -n in the forms): no italic,
// underline or strike-out, no kerning, so text measures the same everywhere.
QFont makeFont(const QString &family, int pixelSize, bool bold = false);

// 굴림체 at a size in pixels (a font height of −n in the forms), the face of most controls.
QFont gulimCheFont(int pixelSize, bool bold = false);

// `font` at the largest pixel size, up to its own, at which `text` is no wider than `width`
// (at least 1 pixel).
QFont fittedFont(const QFont &font, const QString &text, int width);
