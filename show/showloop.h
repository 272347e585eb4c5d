// The show proper: the scroller, the page pause and the eye blink with the
// text wipe, over and over until ESC; then the teardown and the end screen.
#pragma once

#include <cstdint>

namespace show {

constexpr uint8_t kShowIrqMask = 0x7A;  // only the timer, the cascade and line 7 open
constexpr uint8_t kEscPressCode = 1;
constexpr uint16_t kPagePauseEnd = 125;

// Returns after ESC has ended the show and a key has dismissed the end screen.
void doloader();

}  // namespace show
