// What a module file makes the player do: a Composer 669 module cut short
// sounds as silence where it lacks data, and a module's own loop order is
// where it goes on after its end.
#include "assets/sound/c669_format.h"
#include "main/runs.h"
#include "tests/music/music_rig.h"

namespace {

using music_test::asset;
using music_test::MusicRig;
using music_test::peak_of;
using music_test::pull_seconds;

using ModuleRules = MusicRig;

double mean_of(const std::vector<int16_t>& s) {
  double sum = 0;
  for (int16_t v : s) sum += v;
  return s.empty() ? 0 : sum / double(s.size());
}

// Cut anywhere, the main module plays without a bias: what is missing of its
// unsigned samples is their middle, what is missing of its patterns empty.
TEST_F(ModuleRules, ACutComposerModuleIsPaddedWithItsSilence) {
  const auto whole = asset("apocalyp.669");
  music::DevID = "dma-sb-stereo";
  for (size_t size : {size_t{60000}, size_t{3000}, size_t{0x1F1 + 10 * 25 + 100}}) {
    SCOPED_TRACE(size);
    put("apocalyp.669", std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
    std::vector<int16_t> sound;
    bool ran = false;
    loader::DoOneMOD("apocalyp.669", "", [&] {
      ran = true;
      sound = pull_seconds(20);
    });
    ASSERT_TRUE(ran);
    EXPECT_TRUE(lines.empty());
    EXPECT_LT(std::abs(mean_of(sound)), 200);
    EXPECT_LT(peak_of(sound), 32767);
  }
}

// Two orders: a note sounding on the first, cut on the second. Going on at
// order 1 after the end keeps the module silent; order 0 brings the note back.
std::vector<uint8_t> two_orders(uint8_t loop_order) {
  sound::C669Module m;
  sound::C669Sample tone;
  tone.name = "tone";
  for (int i = 0; i < 64; ++i) tone.data.push_back(static_cast<int8_t>(i < 32 ? 100 : -100));
  tone.loops = true;
  tone.loop_start = 0;
  tone.loop_end = 64;
  m.samples.push_back(tone);
  sound::C669Pattern on{}, off{};
  sound::cell(on, 0, 0) = {24, 0, 15, -1, 0};
  sound::cell(off, 0, 0) = {-1, 0, 0, -1, 0};  // volume 0
  m.patterns = {on, off};
  m.tempo = {4, 4};
  m.breaks = {15, 15};
  m.orders = {0, 1};
  m.loop_order = loop_order;
  return sound::write_669(m);
}

TEST_F(ModuleRules, TheMainRunGoesOnAtTheModulesOwnLoopOrder) {
  music::DesiredHz = 8000;
  const struct {
    uint8_t loop_order;
    bool sounds_again;
  } cases[] = {{0, true}, {1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.loop_order});
    put("loop.669", two_orders(c.loop_order));
    std::vector<int16_t> sound;
    loader::DoOneMOD("loop.669", "", [&] { sound = pull_seconds(12); });
    ASSERT_EQ(sound.size(), 96000u);
    // Sounds first, then falls silent on the second order.
    EXPECT_GT(peak_of(sound, 0, 800), 1000);
    const size_t period = [&] {
      size_t silent_from = 0;
      for (size_t i = 800; i < sound.size() && !silent_from; ++i)
        if (peak_of(sound, i, i + 400) == 0) silent_from = i;
      return silent_from;
    }();
    ASSERT_GT(period, 0u);
    EXPECT_EQ(peak_of(sound, period * 3) > 1000, c.sounds_again);
  }
}

}  // namespace
