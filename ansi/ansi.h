// The two crunched text screens carried by the program, and their decoder.
//
// A crunched block is a byte stream of codes: 0..15 set the foreground, 16..23
// the background, 24 goes to the start of the next row, 25 n writes n + 1
// blanks, 26 n c writes n + 1 copies of c, 27 flips the blink bit, 28..31 do
// nothing and 32..255 write one cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ansi {

// The crunched screens, each padded with no-op codes to its length: the
// start screen over its 23 drawn rows, the end screen over all 50.
constexpr size_t kStartScreenBytes = 800, kEndScreenBytes = 2901;
extern uint8_t start_screen[kStartScreenBytes];
extern uint8_t end_screen[kEndScreenBytes];

// Draws the 80x25 start screen (text mode 3), on which the setup form goes.
void aff_debut();

// Draws the 80x50 end screen, waits for a key pressed after the call, then
// returns to 80x25 text with a blank screen.
void aff_final();

// Decodes the crunched block of blk_len bytes at addr1 into the cells of addr2,
// exactly as the codes say; the program draws its own screens with it. A run
// code whose operands lie past the block's end is dropped, so nothing past the
// block is read, and decoding stops where a cell would land past addr2's end.
void UNCRUNCH(const uint8_t* addr1, std::span<uint8_t> addr2, int16_t blk_len);

// Why the decoder stopped.
enum class UncrunchStatus {
  kOk,
  kEndsInsideRun,    // a code 25 or 26 lacks its count or character byte
  kPastDestination,  // a cell would land outside dest
};

struct UncrunchResult {
  UncrunchStatus status = UncrunchStatus::kOk;
  size_t end_offset = 0;   // output position at the end, in bytes from dest
  size_t code_offset = 0;  // on failure: offset in the block of the failing code
  uint8_t attribute = 0;   // attribute at the end
};

// The decoder UNCRUNCH runs, for blocks from outside: it says why it stopped
// and where.
UncrunchResult uncrunch_checked(std::span<const uint8_t> block, std::span<uint8_t> dest);

// One line saying what went wrong, for messages.
const char* describe(UncrunchStatus status);

}  // namespace ansi
