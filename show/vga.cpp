// The show's lowest layer: it touches the VGA through the PC's ports and the
// A000 window only. Palette effects rewrite the 256 DAC entries after one
// retrace wait each and never redraw pixels.
#include "show/vga.h"

#include <array>

#include "platform/pc/pc.h"
#include "show/data.h"

namespace show {

void VideoMode(uint8_t Mode) { pc::set_video_mode(Mode); }

void Setpal(uint8_t Color, uint8_t Red, uint8_t Green, uint8_t Blue) {
  pc::port_out(0x3C8, Color);
  pc::port_out(0x3C9, Red);
  pc::port_out(0x3C9, Green);
  pc::port_out(0x3C9, Blue);
}

void rasta() {
  while ((pc::port_in(0x3DA) & 8) != 0) {}
  while ((pc::port_in(0x3DA) & 8) == 0) {}
}

void setpalz() {
  rasta();
  for (int i = 0; i < 256; ++i) Setpal(static_cast<uint8_t>(i), 0, 0, 0);
}

namespace {
void write_all(const std::array<uint8_t, 768>& p) {
  for (int e = 0; e < 256; ++e) Setpal(static_cast<uint8_t>(e), p[e * 3], p[e * 3 + 1], p[e * 3 + 2]);
}
}  // namespace

void fadein() {
  std::array<uint8_t, 768> tmppal{};
  for (int step = 0; step < 64; ++step) {
    for (int i = 0; i < 768; ++i)
      if (tmppal[i] < pal[i]) ++tmppal[i];
    rasta();
    write_all(tmppal);
  }
}

void fadeout() {
  std::array<uint8_t, 768> tmppal{};
  for (int i = 0; i < 768; ++i) tmppal[i] = pal[i];
  for (int step = 0; step < 64; ++step) {
    for (uint8_t& c : tmppal)
      if (c > 0) --c;
    rasta();
    write_all(tmppal);
  }
}

void hired(uint16_t p) {
  for (int e = 0; e < 256; ++e) {
    const uint16_t r = pal[e * 3], g = pal[e * 3 + 1], b = pal[e * 3 + 2];
    const uint16_t red = r + p > 63 ? 63 : r + p;
    const uint16_t green = g < p ? 0 : g - p;
    const uint16_t blue = b < p ? 0 : b - p;
    Setpal(static_cast<uint8_t>(e), static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue));
  }
}

}  // namespace show
