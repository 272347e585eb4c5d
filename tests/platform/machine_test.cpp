// The machine's services: modes, the retrace signal, time, random numbers,
// memory and DOS files.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/run.h"
#include "tests/support/run_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::Rig;
using testing_support::ScratchDir;
using testing_support::write_file;

TEST(Machine, ModesClearTheScreenAndLoadTheirColours) {
  ScratchDir dir;
  Rig r(dir.path.string());
  r.m.vga[100] = 9;
  r.m.text[0] = 'X';
  pc::set_video_mode(0x13);
  EXPECT_EQ(r.m.vga[100], 0);
  EXPECT_EQ(r.m.dac, pc::standard_vga_palette());
  // Entry 15 is white, entry 1 blue, in both tables.
  EXPECT_EQ(r.m.dac[45], 63);
  EXPECT_EQ(r.m.dac[3 + 2], 42);
  for (int mode : {3, 259}) {
    r.m.text[0] = 'X';
    pc::set_video_mode(mode);
    EXPECT_EQ(r.m.mode, mode);
    for (int i = 0; i < pc::kTextBufferBytes; i += 2) {
      ASSERT_EQ(r.m.text[i], ' ');
      ASSERT_EQ(r.m.text[i + 1], 0x07);
    }
    EXPECT_TRUE(std::equal(pc::standard_text_palette().begin(), pc::standard_text_palette().end(), r.m.dac.begin()));
  }
}

TEST(Machine, RetraceBitRisesSeventyTimesASecond) {
  ScratchDir dir;
  Rig r(dir.path.string());
  int rises = 0;
  bool last = (pc::port_in(0x3DA) & 8) != 0;
  while (r.clock.now_ns() < pc::kNsPerSecond) {
    const bool bit = (pc::port_in(0x3DA) & 8) != 0;
    if (bit && !last && r.clock.now_ns() < pc::kNsPerSecond) ++rises;
    last = bit;
  }
  EXPECT_EQ(rises, 70);  // 70.086 Hz
  EXPECT_NEAR(pc::kFrameNs, 14'268'185, 2);
}

TEST(Machine, DelayAndTimeOfDayFollowTheClock) {
  ScratchDir dir;
  Rig r(dir.path.string());
  const auto t0 = pc::time_of_day();
  pc::delay_ms(1500);
  EXPECT_EQ(r.clock.now_ns(), 1'500'000'000);
  const auto t1 = pc::time_of_day();
  EXPECT_EQ((t1.second * 100 + t1.hundredth) - (t0.second * 100 + t0.hundredth), 150);
}

TEST(Machine, RandomStartsFixedAndStaysBelowN) {
  ScratchDir dir;
  std::vector<uint32_t> first, second;
  for (auto* out : {&first, &second}) {
    Rig r(dir.path.string());
    for (int i = 0; i < 50; ++i) out->push_back(pc::random(6));
  }
  EXPECT_EQ(first, second);
  EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](uint32_t v) { return v < 6; }));
  EXPECT_GT(std::set<uint32_t>(first.begin(), first.end()).size(), 3u);
  Rig r(dir.path.string());
  EXPECT_EQ(pc::random(1), 0u);
  pc::delay_ms(1234);
  pc::randomize();
  EXPECT_NE(r.m.rand_seed, 0u);
}

TEST(Machine, DosNamesMatchWithoutRegardToCaseInTheCurrentFolder) {
  ScratchDir dir;
  write_file(dir.file("Apocalyp.669"), {1, 2, 3, 4});
  Rig r(dir.path.string());
  const int h = pc::dos_open_read("APOCALYP.669");
  ASSERT_GE(h, 0);
  EXPECT_EQ(pc::dos_file_size(h), 4);
  EXPECT_TRUE(pc::dos_seek(h, 2));
  EXPECT_FALSE(pc::dos_seek(h, -1));
  uint8_t buf[8];
  EXPECT_EQ(pc::dos_read(h, buf, 8), 2);
  EXPECT_EQ(buf[0], 3);
  pc::dos_close(h);
  EXPECT_LT(pc::dos_open_read("missing.669"), 0);
  fs::create_directory(dir.file("folder"));
  EXPECT_LT(pc::dos_open_read("folder"), 0);
}

TEST(Machine, FilesARunLeavesBehindAreRemovedAtItsEnd) {
  ScratchDir dir;
  pc::Machine m;
  pc::Headless clock(m, {}, pc::kNsPerSecond);
  m.backend = &clock;
  m.current_dir = dir.path.string();
  std::vector<std::string> events;
  m.trace = [&](std::string_view e) { events.emplace_back(e); };
  const int code = pc::run_program(m, [] {
    const int h = pc::dos_create("temp.bin");
    pc::dos_write(h, "abc", 3);
    pc::read_key();  // no key comes: the time limit ends the run
  });
  EXPECT_EQ(code, 124);
  EXPECT_FALSE(fs::exists(dir.file("temp.bin")));
  EXPECT_EQ(events.front(), "create temp.bin");
  EXPECT_EQ(events.back(), "exit 124");
}

}  // namespace
