// Text screens as cells, and the files they are kept in: raw .bin cell dumps,
// .ans files, crunched blocks and their source exports. Used by the screen
// designs that draw the sample's screens and by the screen tool and the board
// kit. Decoding a block is left to the program's own decoder.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/display.h"

namespace screen {

constexpr int kWidth = 80;
constexpr int kRowBytes = kWidth * 2;
// A cleared text screen: blanks, light grey on black.
constexpr uint8_t kBlankChar = ' ';
constexpr uint8_t kBlankAttr = 0x07;

// width x depth cells, character then attribute, row by row.
struct Cells {
  int depth = 25;
  std::vector<uint8_t> bytes;

  uint8_t& ch(int col, int row) { return bytes[static_cast<size_t>(row * kRowBytes + col * 2)]; }
  uint8_t& attr(int col, int row) { return bytes[static_cast<size_t>(row * kRowBytes + col * 2 + 1)]; }
  uint8_t ch(int col, int row) const { return bytes[static_cast<size_t>(row * kRowBytes + col * 2)]; }
  uint8_t attr(int col, int row) const { return bytes[static_cast<size_t>(row * kRowBytes + col * 2 + 1)]; }
};

Cells blank_cells(int depth);

// Whether a cell shows nothing: a blank (space, 0 or 255) on black, whatever
// its foreground.
bool shows_nothing(const Cells& c, int col, int row);

// A raw cell dump of exactly 160 x depth bytes.
std::optional<Cells> cells_from_bin(std::span<const uint8_t> data, int depth, std::string* error);

// An .ans file: code-page-437 bytes, SGR colours (0, 1, 5, 22, 25, 30-37,
// 39, 40-47, 49), cursor moves (A B C D H f s u), CR, LF, and 0x1A ending the
// text (a SAUCE record after it is ignored). Lines wrap after column 80. Text
// that would land below row depth is an error.
// What reading an .ans file noticed besides the cells.
struct AnsReport {
  // Rows (from 0) that filled all 80 columns and were then followed by a line
  // break: the wrap after column 80 already went to the next row, so the
  // break moved one row more (as DOS draws it) and everything below sits one
  // row lower than in an editor that ends the row at the break.
  std::vector<int> wrapped_breaks;
  // Set by the caller: text below the last row is left out (and counted)
  // instead of being an error, to show the rest of the screen.
  bool drop_below = false;
  int dropped = 0;
  // Set by the caller: read as editors that end a full row at its line break
  // do, to tell whether that is what the drawing meant.
  bool break_ends_full_row = false;
};

std::optional<Cells> parse_ans(std::span<const uint8_t> data, int depth, std::string* error,
                               AnsReport* report = nullptr);

// An .ans text for the cells: each row up to its last non-blank cell, colour
// changes only where they differ, CR LF after rows that stop short of 80.
std::vector<uint8_t> write_ans(const Cells& cells);

// The shortest crunched block for the first `rows` rows: every row ends with
// code 24, cells that equal a cleared screen's at a row's end are left out,
// runs where they pay, colour codes only for what changes.
std::vector<uint8_t> crunch(const Cells& cells, int rows);

// Adds no-op codes to the end of a block until it is `length` bytes long; a
// longer block stays as it is.
void pad_block(std::vector<uint8_t>* block, size_t length);

// The block as source text, as text-screen editors exported it.
std::string export_pascal(std::span<const uint8_t> block, int depth);
std::string export_c(std::span<const uint8_t> block, int depth);

// The cells as the screen shows them: 9x16 cells at depth 25, 8x8 at 50,
// standard text colours, blinking cells in their visible phase.
host::Image render(const Cells& cells);

// UTF-8 text in code page 437, as .ans files hold it: each character the
// code page shows as its code (a letter with an accent as one byte), any
// other, a control character or a byte that is not UTF-8 as '?'.
std::string cp437_from_utf8(std::string_view text);

// Inputs larger than this are refused.
constexpr int64_t kMaxInputBytes = int64_t{4} << 20;

// Whole-file reading (writing: host::write_whole_file): regular files of at
// most max_bytes only; a folder, device or FIFO is refused at once. The error
// says why, without the path ("not a regular file").
std::optional<std::vector<uint8_t>> read_file(const std::string& path, std::string* error,
                                              int64_t max_bytes = kMaxInputBytes);

}  // namespace screen
