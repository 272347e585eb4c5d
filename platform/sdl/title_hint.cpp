// Window backend: the window's title.
#include "platform/sdl/title_hint.h"

namespace pc {

std::string window_title(const std::string& board_title, uint8_t irq_mask) {
  constexpr uint8_t kKeyboardLine = 0x02;  // interrupt line 1
  if ((irq_mask & kKeyboardLine) == 0) return board_title;
  return board_title + " - hold ESC to end the show";
}

}  // namespace pc
