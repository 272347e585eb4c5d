// Window backend: the window's title. While the show runs the program masks
// the keyboard's interrupt (its mask 0x7A) and reads ESC from the keyboard's
// port between its steps, so a single press is missed: the title then says
// to hold ESC.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// The board's title, with " - hold ESC to end the show" while irq_mask (the
// interrupt controller's mask) has the keyboard's line masked.
std::string window_title(const std::string& board_title, uint8_t irq_mask);

}  // namespace pc
