// The two crunched text screens carried by the program, and their decoder.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ansi {

// Draws the 80x25 start screen (text mode 3), on which the setup form goes.
void aff_debut();

// Draws the 80x50 end screen, waits for a key pressed after the call, then
// returns to 80x25 text with a blank screen.
void aff_final();

// Decodes a crunched block of blk_len bytes into the cells at dest, exactly as
// the codes say; used on the program's own screens, which it trusts.
void UNCRUNCH(const uint8_t* addr1, uint8_t* addr2, int16_t blk_len);

}  // namespace ansi
