// The show's data: the picture's palette and the advertisement text, which
// the program file's board data fills before the program runs, and the
// layout tables of the font and face sheets, compiled in.
#pragma once

#include <cstdint>

#include "platform/pc/pstring.h"

namespace show {

// 256 entries of six-bit red, green, blue.
extern unsigned char pal[768];

constexpr int nbline = 44;
// Entries 1..44 of exactly ten characters; odd entries are upper rows.
extern pc::pstr<10> texte[nbline + 1];

// Origin offsets in the font sheet of the cell for each character 32..94.
extern const uint16_t posifnt[63];
// `destx`: the column just left of each letter cell 1..10 (index 0 unused).
extern const uint16_t destx_cells[11];
// First sheet column of eye frames 1..3 and sheet offset of mouth frames 1..3.
extern const uint16_t posieyes[4];
extern const uint16_t posimouth[4];

}  // namespace show
