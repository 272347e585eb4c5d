// The key script: key names, times and holds, and the scripts it refuses.
#include <gtest/gtest.h>

#include "platform/key_script.h"

namespace {

TEST(KeyScript, ParsesKeysTimesAndHolds) {
  std::string error;
  const auto keys = pc::parse_key_script("F10@1,ESC@40+3,,@2,a@0.5", &error);
  ASSERT_TRUE(keys) << error;
  ASSERT_EQ(keys->size(), 8u);
  // In time order: a, ",", F10, ESC with their breaks.
  EXPECT_EQ((*keys)[0].t_ns, 500'000'000);
  EXPECT_EQ((*keys)[0].event.bios, 0x1E61);
  EXPECT_EQ((*keys)[1].t_ns, 550'000'000);
  EXPECT_FALSE((*keys)[1].event.make);
  EXPECT_EQ((*keys)[2].t_ns, 1'000'000'000);
  EXPECT_EQ((*keys)[2].event.bios, 0x4400);
  EXPECT_EQ((*keys)[4].event.bios & 0xFF, ',');
  EXPECT_EQ((*keys)[6].event.scan, 1);
  EXPECT_EQ((*keys)[7].t_ns, 43'000'000'000);
  EXPECT_TRUE(pc::parse_key_script("", &error)->empty());
}

TEST(Seconds, ParsesPlainDecimalsOnly) {
  const struct {
    const char* text;
    std::optional<int64_t> ns;
  } cases[] = {{"0", 0},        {"1.5", 1'500'000'000}, {"0.0000000004", 0}, {"0.0000000006", 1},
               {"1e6", 1'000'000LL * 1'000'000'000}, {"1000000.1", std::nullopt}, {"-1", std::nullopt},
               {"", std::nullopt}, {"1s", std::nullopt}, {"1 ", std::nullopt}, {"inf", std::nullopt},
               {"nan", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(pc::parse_seconds(c.text), c.ns) << c.text;
}

TEST(KeyScript, RejectsBadItemsWithAReason) {
  for (const char* bad : {"F10", "F10@", "NOPE@1", "F10@-1", "F10@x", "F10@1+", "ab@1", "@1"}) {
    std::string error;
    EXPECT_FALSE(pc::parse_key_script(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

}  // namespace
