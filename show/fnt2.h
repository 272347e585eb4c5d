// The data unit with the two sheets: the letter font and the face frames,
// filled from the program file's board data before the program runs.
#pragma once

namespace fnt2 {

// 320 x 85 pixels and one byte more: 40 glyph cells of 30 x 19 in 4 bands.
extern unsigned char font[27201];
// 320 x 35 pixels and one byte more: eye frames in rows 0..19, mouth in 21..33.
extern unsigned char frame[11201];

}  // namespace fnt2
