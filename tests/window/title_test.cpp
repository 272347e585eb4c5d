// The window's title by the interrupt mask the program runs with.
#include <gtest/gtest.h>

#include "platform/sdl/title_hint.h"

namespace {

TEST(WindowTitle, SaysToHoldEscWhileTheKeyboardsInterruptIsMasked) {
  const struct {
    uint8_t mask;
    const char* title;
  } cases[] = {
      {0x00, "NIGHTFALL BBS loader"},                             // the form, the speech, the end screen
      {0x7A, "NIGHTFALL BBS loader - hold ESC to end the show"},  // the show
      {0x02, "NIGHTFALL BBS loader - hold ESC to end the show"},  // the keyboard's line alone
      {0xFD, "NIGHTFALL BBS loader"},                             // every line but the keyboard's
  };
  for (const auto& c : cases) EXPECT_EQ(pc::window_title("NIGHTFALL BBS loader", c.mask), c.title) << int{c.mask};
}

}  // namespace
