// The start and end screens. Their bytes are crunched at build time from the
// drawings in assets/screens by loader-screen and included here.
#include "ansi/ansi.h"

#include "platform/pc.h"

namespace ansi {

void aff_debut() {
  static constexpr uint8_t IMAGEDATA[] = {
#include "start_screen.inc"
  };
  constexpr int IMAGEDATA_WIDTH = 80;
  constexpr int IMAGEDATA_DEPTH = 25;
  constexpr int16_t IMAGEDATA_LENGTH = sizeof IMAGEDATA;
  static_assert(IMAGEDATA_WIDTH * IMAGEDATA_DEPTH * 2 <= pc::kTextBufferBytes);

  pc::set_video_mode(pc::kModeText25);
  UNCRUNCH(IMAGEDATA, pc::text_memory(), IMAGEDATA_LENGTH);
}

void aff_final() {
  static constexpr uint8_t IMAGEDATA[] = {
#include "end_screen.inc"
  };
  constexpr int IMAGEDATA_WIDTH = 80;
  constexpr int IMAGEDATA_DEPTH = 50;
  constexpr int16_t IMAGEDATA_LENGTH = sizeof IMAGEDATA;
  static_assert(IMAGEDATA_WIDTH * IMAGEDATA_DEPTH * 2 <= pc::kTextBufferBytes);

  // Only a key pressed from here on ends the screen.
  while (pc::key_pressed()) pc::read_key();
  pc::set_video_mode(pc::kModeText50);
  UNCRUNCH(IMAGEDATA, pc::text_memory(), IMAGEDATA_LENGTH);
  pc::goto_xy(1, 49);
  pc::read_key();
  pc::delay_ms(500);
  pc::set_video_mode(pc::kModeText25);
}

}  // namespace ansi
