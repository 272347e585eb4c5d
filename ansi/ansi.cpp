// The start and end screens, crunched by the board kit; their bytes come from
// the program file's board data when the program starts.
#include "ansi/ansi.h"

#include <cstdint>

#include "platform/pc/pc.h"

namespace ansi {

uint8_t start_screen[kStartScreenBytes];
uint8_t end_screen[kEndScreenBytes];

namespace {

// Sets a text mode, which clears the screen, and decodes a screen's crunched
// block into the text buffer.
template <int Width, int Depth, size_t Length>
void draw(int mode, const uint8_t (&IMAGEDATA)[Length]) {
  static_assert(Width * Depth * 2 <= pc::kTextBufferBytes);
  static_assert(Length <= INT16_MAX);
  constexpr int16_t IMAGEDATA_LENGTH = Length;
  pc::set_video_mode(mode);
  UNCRUNCH(IMAGEDATA, {pc::text_memory(), pc::kTextBufferBytes}, IMAGEDATA_LENGTH);
}

}  // namespace

void aff_debut() {
  const auto& IMAGEDATA = start_screen;
  constexpr int IMAGEDATA_WIDTH = 80, IMAGEDATA_DEPTH = 25;
  draw<IMAGEDATA_WIDTH, IMAGEDATA_DEPTH>(pc::kModeText25, IMAGEDATA);
}

void aff_final() {
  const auto& IMAGEDATA = end_screen;
  constexpr int IMAGEDATA_WIDTH = 80, IMAGEDATA_DEPTH = 50;
  // Only a key pressed from here on ends the screen.
  while (pc::key_pressed()) pc::read_key();
  draw<IMAGEDATA_WIDTH, IMAGEDATA_DEPTH>(pc::kModeText50, IMAGEDATA);
  pc::goto_xy(1, 49);
  pc::read_key();
  pc::delay_ms(500);
  pc::set_video_mode(pc::kModeText25);
}

}  // namespace ansi
