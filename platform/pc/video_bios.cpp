// The video BIOS (interrupt 0x10): mode set, cursor shape and placement,
// clear screen, and the teletype that writes the run time's console lines.
#include "platform/pc/pc.h"

#include <algorithm>
#include <cstring>

#include "platform/pc/character_rom.h"
#include "platform/pc/pc_parts.h"

namespace pc {

void set_video_mode(int mode) {
  Machine& m = machine();
  m.mode = mode;
  m.dac_index = 0;
  m.dac_component = 0;
  if (mode == kModeVga) {
    m.vga.fill(0);
    m.dac = standard_vga_palette();
  } else {
    for (size_t i = 0; i < m.text.size(); i += 2) {
      m.text[i] = ' ';
      m.text[i + 1] = 0x07;
    }
    std::copy(standard_text_palette().begin(), standard_text_palette().end(), m.dac.begin());
    m.cursor_top = mode == kModeText50 ? 6 : 13;
    m.cursor_bottom = mode == kModeText50 ? 7 : 14;
  }
  m.cursor_col = m.cursor_row = 0;
  m.text_since_mode = false;
  trace("mode " + (mode == kModeVga ? hex(mode, 2) : std::to_string(mode)));
}

void set_cursor_shape(uint8_t top, uint8_t bottom) {
  machine().cursor_top = top;
  machine().cursor_bottom = bottom;
}

void goto_xy(int col, int row) {
  machine().cursor_col = col - 1;
  machine().cursor_row = row - 1;
}

void clear_screen() {
  Machine& m = machine();
  const int rows = m.mode == kModeText50 ? 50 : 25;
  for (int i = 0; i < rows * 160; i += 2) {
    m.text[i] = ' ';
    m.text[i + 1] = 0x07;
  }
  m.cursor_col = m.cursor_row = 0;
}

namespace {
// The BIOS teletype: one character at the cursor in the current mode, then
// the cursor moves on; a carriage return goes to the line's start, a line
// feed down a line, scrolling the screen at the bottom. In mode 13h the 8x8
// glyph fills its cell in colour 15 on black, over whatever was there.
void teletype(Machine& m, uint8_t ch) {
  const bool vga = m.mode == kModeVga;
  const int cols = vga ? 40 : 80, rows = m.mode == kModeText50 ? 50 : 25;
  switch (ch) {
    case '\r': m.cursor_col = 0; return;
    case '\n': ++m.cursor_row; break;
    case '\a': return;
    case '\b':
      if (m.cursor_col > 0) --m.cursor_col;
      return;
    default: {
      const int col = std::clamp(m.cursor_col, 0, cols - 1), row = std::clamp(m.cursor_row, 0, rows - 1);
      if (vga) {
        for (int y = 0; y < 8; ++y) {
          const uint8_t bits = cp437_8x8[ch * 8 + y];
          uint8_t* out = &m.vga[static_cast<size_t>((row * 8 + y) * 320 + col * 8)];
          for (int x = 0; x < 8; ++x) out[x] = (bits >> (7 - x) & 1) ? 15 : 0;
        }
      } else {
        m.text[static_cast<size_t>((row * 80 + col) * 2)] = ch;  // the cell keeps its colours
      }
      if (++m.cursor_col >= cols) {
        m.cursor_col = 0;
        ++m.cursor_row;
      }
    }
  }
  if (m.cursor_row < rows) return;
  m.cursor_row = rows - 1;
  if (vga) {
    std::memmove(m.vga.data(), m.vga.data() + 8 * 320, static_cast<size_t>(192 * 320));
    std::fill_n(m.vga.data() + 192 * 320, 8 * 320, uint8_t{0});
  } else {
    std::memmove(m.text.data(), m.text.data() + 160, static_cast<size_t>((rows - 1) * 160));
    for (int i = (rows - 1) * 160; i < rows * 160; i += 2) {
      m.text[static_cast<size_t>(i)] = ' ';
      m.text[static_cast<size_t>(i) + 1] = 0x07;
    }
  }
}
}  // namespace

void write_line(std::string_view line) {
  Machine& m = machine();
  trace("text " + std::string(line));
  for (const char c : line) teletype(m, static_cast<uint8_t>(c));
  teletype(m, '\r');
  teletype(m, '\n');
  m.text_since_mode = true;
  if (m.console) m.console(line);
}

}  // namespace pc
