// A machine with a headless clock and a list of keys, one a second. While the
// program waits for key i, the rig notes what the screen and cursor look like,
// so a test can see what was drawn before each key.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/pc/pc.h"
#include "platform/pc/pstring.h"

namespace pc {
// Short strings print as their text in test messages.
template <int N>
void PrintTo(const pstr<N>& s, std::ostream* os) {
  *os << '"' << s.view() << "\" (length " << s.length() << ")";
}
}  // namespace pc

namespace inout_test {

struct Seen {
  std::array<uint8_t, pc::kTextBufferBytes> text;
  int col, row;  // cursor, 1-based
  uint8_t top, bottom;
};

class Rig {
 public:
  // keys: names as recordings spell them ("END d ENTER"), blank-separated.
  explicit Rig(std::string_view keys = "");
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  // Fills the text buffer with a mark, so untouched cells show.
  void fill_mark();

  // Character and attribute of a cell (1-based column and row), now or as seen.
  uint8_t ch(int col, int row) const { return m.text[cell(col, row)]; }
  uint8_t attr(int col, int row) const { return m.text[cell(col, row) + 1]; }
  // n characters from a cell.
  std::string chars(int col, int row, int n) const { return chars_of(m.text, col, row, n); }
  static std::string chars_of(const std::array<uint8_t, pc::kTextBufferBytes>& t, int col, int row, int n);
  static int cell(int col, int row) { return (row - 1) * 160 + (col - 1) * 2; }

  pc::Machine m;
  std::vector<Seen> seen;         // state while waiting for each key
  std::function<void()> on_wait;  // also called while waiting for each key

 private:
  std::vector<int64_t> key_times_;
  pc::Headless backend_;
  pc::Bind bind_;
};

// A test name from a case's words: letters and digits kept, every other run
// of characters one underscore ("Shift+Tab is Up" gives "Shift_Tab_is_Up"),
// apostrophes dropped.
std::string case_name(std::string_view words);

// A code the editor returns, as its key's name ("Down", "ESC"), else the number.
std::string code_name(int16_t code);

constexpr uint8_t kMarkChar = 0xFA;
constexpr uint8_t kMarkAttr = 0x77;

}  // namespace inout_test
