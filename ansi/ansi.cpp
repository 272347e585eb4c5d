// Placeholder screens until the real ones are drawn: the screen flow only.
#include "ansi/ansi.h"

#include "platform/pc.h"

namespace ansi {

void UNCRUNCH(const uint8_t*, uint8_t*, int16_t) {}

void aff_debut() { pc::set_video_mode(pc::kModeText25); }

void aff_final() {
  while (pc::key_pressed()) pc::read_key();
  pc::set_video_mode(pc::kModeText50);
  pc::goto_xy(1, 49);
  pc::read_key();
  pc::delay_ms(500);
  pc::set_video_mode(pc::kModeText25);
}

}  // namespace ansi
