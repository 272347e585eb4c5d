// The choice of output device and mixing rate from the setup form's texts.
#include <gtest/gtest.h>

#include "main/program.h"
#include "music/kit.h"

namespace {

TEST(Output, DeviceAndRateFollowTheFormTextsExactly) {
  const struct {
    const char* device;
    const char* processor;
    const char* id;
    unsigned rate;
  } cases[] = {
      {"  Sound Blaster", "386sx", "dma-sb-mono", 16000},
      {"Sound Blaster Pro", "486dx", "dma-sb-stereo", 44000},
      {"      Adlib", "486dx", "adlib", 4000},
      {"  Covox (LPT1)", "386dx", "DAC-mono", 4000},
      {"     Speaker", "486dx", "Speaker", 44000},
      {"     Speaker", " 286 ", "Speaker", 4000},
      // Texts that match nothing leave the kit's values as they were.
      {"Sound Blaster", "386dx", "Speaker", 34000},
      {"adlib", "486dx", "Speaker", 44000},
      {"     Speaker", "286", "Speaker", 12000},
      {"      Adlib", "pentium", "adlib", 4000},
  };
  for (const auto& c : cases) {
    music::reset_kit();
    loader::choose_output(c.device, c.processor);
    EXPECT_EQ(music::DevID.view(), c.id) << "'" << c.device << "' '" << c.processor << "'";
    EXPECT_EQ(music::DesiredHz, c.rate) << "'" << c.device << "' '" << c.processor << "'";
    EXPECT_EQ(music::ShellHz, c.rate);
  }
}

}  // namespace
