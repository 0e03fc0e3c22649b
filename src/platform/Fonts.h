#pragma once

// The program asks for the Korean system fonts by name (굴림체, 굴림, …). Registers
// substitutions so that the same names find an installed Korean font everywhere.
void registerKoreanFonts();
