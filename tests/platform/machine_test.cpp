// The machine's services: modes, the retrace signal, time, random numbers,
// memory and DOS files.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/pc/run.h"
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
  // Nonzero bytes are planted first, so that a mode set which clears nothing would be caught.
  r.m.vga[100] = 9;
  r.m.text[0] = 'X';
  pc::set_video_mode(0x13);
  EXPECT_EQ(r.m.vga[100], 0);
  EXPECT_EQ(r.m.dac, pc::standard_vga_palette());
  // Entry 15 is white, entry 1 blue, in both tables.
  EXPECT_EQ(r.m.dac[45], 63);
  // The palette holds three bytes per entry, red, green, blue: entry 15 starts at 45, and entry
  // 1's blue is byte 3 + 2.
  EXPECT_EQ(r.m.dac[3 + 2], 42);
  // 259 is 3 + 256, and the mode must be kept as it was given, not cut down to its low byte.
  for (int mode : {3, 259}) {
    r.m.text[0] = 'X';
    pc::set_video_mode(mode);
    EXPECT_EQ(r.m.mode, mode);
    // Each text cell is two bytes, the character and then its attribute, hence the step of 2.
    for (int i = 0; i < pc::kTextBufferBytes; i += 2) {
      ASSERT_EQ(r.m.text[i], ' ');
      ASSERT_EQ(r.m.text[i + 1], 0x07);
    }
    // Only as many DAC bytes as the text palette holds are compared; entries beyond it are not
    // checked here.
    EXPECT_TRUE(std::equal(pc::standard_text_palette().begin(), pc::standard_text_palette().end(), r.m.dac.begin()));
  }
}

TEST(Machine, RetraceBitRisesSeventyTimesASecond) {
  ScratchDir dir;
  Rig r(dir.path.string());
  int rises = 0;
  // The state at the start is taken first, so a retrace already under way is not counted as a
  // rise.
  bool last = (pc::port_in(0x3DA) & 8) != 0;
  // Nothing else in the loop moves the clock, so it ends only because reading the port lets time
  // pass.
  while (r.clock.now_ns() < pc::kNsPerSecond) {
    const bool bit = (pc::port_in(0x3DA) & 8) != 0;
    // The time is checked again because the read may have carried the clock past the second. 70
    // frames take about 998.8 ms, so a rise after the limit would be one too many.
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
  // Minutes are left out of the sum, so the start must not lie within the last 1.5 seconds of a
  // minute.
  EXPECT_EQ((t1.second * 100 + t1.hundredth) - (t0.second * 100 + t0.hundredth), 150);
}

TEST(Machine, RandomStartsFixedAndStaysBelowN) {
  ScratchDir dir;
  std::vector<uint32_t> first, second;
  for (auto* out : {&first, &second}) {
    // A new Rig for each pass gives a new machine, so equal sequences show that the seed does not
    // carry over or vary.
    Rig r(dir.path.string());
    for (int i = 0; i < 50; ++i) out->push_back(pc::random(6));
  }
  EXPECT_EQ(first, second);
  EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](uint32_t v) { return v < 6; }));
  // Six values are possible; asking for at least four different ones in 50 draws rules out a
  // generator that is stuck.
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
  // A refused seek must leave the position alone: it stays at 2, so of the 4 bytes the read of 8
  // gets the last two, starting with 3.
  EXPECT_FALSE(pc::dos_seek(h, -1));
  uint8_t buf[8];
  EXPECT_EQ(pc::dos_read(h, buf, 8), 2);
  EXPECT_EQ(buf[0], 3);
  pc::dos_close(h);
  EXPECT_LT(pc::dos_open_read("missing.669"), 0);
  fs::create_directory(dir.file("folder"));
  EXPECT_LT(pc::dos_open_read("folder"), 0);
}

// A file that is still on its way when the program opens it (the page's
// downloads): the backend is asked first, under the name the program gives,
// and what it brings in by then is what the open finds.
TEST(Machine, AnOpenForReadingWaitsForTheBackendToBringTheFile) {
  // A backend whose clock stands still and which notes each name it is asked for. It brings the
  // file in capitals while the program asks in lower case, so the open must search the folder
  // after the wait, and without regard to case.
  struct Arriving final : pc::Backend {
    std::string folder;
    std::vector<std::string> asked;
    int64_t now_ns() override { return 0; }
    void advance_to(int64_t) override {}
    void await_input() override {}
    void poll_input() override {}
    void await_file(std::string_view name) override {
      asked.emplace_back(name);
      if (name == "late.669") write_file(folder + "/LATE.669", {7, 8});
    }
  };
  ScratchDir dir;
  pc::Machine m;
  Arriving arriving;
  arriving.folder = dir.path.string();
  m.backend = &arriving;
  m.current_dir = dir.path.string();
  pc::Bind bind(m);
  const int h = pc::dos_open_read("late.669");
  ASSERT_GE(h, 0) << "the file that came during the wait is opened";
  EXPECT_EQ(pc::dos_file_size(h), 2);
  pc::dos_close(h);
  EXPECT_LT(pc::dos_open_read("never.669"), 0);
  const int made = pc::dos_create("made.bin");
  EXPECT_GE(made, 0);
  pc::dos_close(made);
  EXPECT_EQ(arriving.asked, (std::vector<std::string>{"late.669", "never.669"})) << "only opens for reading ask";
}

// Within a run every spelling of a name reaches one file: the one the run
// created, else the exact spelling, else the byte-wise smallest spelling,
// never whichever the folder lists first.
TEST(Machine, EverySpellingOfANameReachesOneFile) {
  const struct {
    const char* name;
    std::vector<const char*> present;
    // Null skips the check: either no file is there yet, or the file reached depends on the
    // spelling asked for.
    const char* reached;  // by every spelling before anything is created
    const char* created;  // by dos_create("shit.mod") and then by every spelling
  } cases[] = {
      {"exact beside a stale other", {"SHIT.MOD", "shit.mod"}, nullptr, "shit.mod"},
      {"one other spelling", {"SHIT.Mod"}, "SHIT.Mod", "SHIT.Mod"},
      {"two other spellings", {"Shit.mod", "SHIT.MOD", "sHIT.MOD"}, "SHIT.MOD", "SHIT.MOD"},
      {"none", {}, nullptr, "shit.mod"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    // The spellings are separate files only on a file system that tells upper from lower case.
    for (const char* f : c.present) write_file(dir.file(f), {1});
    Rig r(dir.path.string());
    if (c.reached) {
      // With three files present, "shit.MOD" matches none exactly and falls to "SHIT.MOD", since
      // capitals sort before small letters byte by byte.
      for (const char* spelling : {"SHIT.MOD", "shit.MOD", "Shit.Mod"})
        EXPECT_EQ(pc::resolve_name(r.m, spelling), dir.file(c.reached)) << spelling;
    }
    const int h = pc::dos_create("shit.mod");
    ASSERT_GE(h, 0);
    pc::dos_write(h, "new", 3);
    pc::dos_close(h);
    // Once created, the run's file wins even over an exact match: in the first case "SHIT.MOD" now
    // leads to "shit.mod". Its 3 bytes tell it from the 1-byte leftovers.
    for (const char* spelling : {"shit.mod", "SHIT.MOD", "shit.MOD", "Shit.Mod", "sHIT.MOD"}) {
      EXPECT_EQ(pc::resolve_name(r.m, spelling), dir.file(c.created)) << spelling;
      const int rh = pc::dos_open_read(spelling);
      ASSERT_GE(rh, 0) << spelling;
      EXPECT_EQ(pc::dos_file_size(rh), 3) << spelling;
      pc::dos_close(rh);
    }
    EXPECT_TRUE(pc::dos_delete("SHIT.MOD"));
    EXPECT_FALSE(fs::exists(dir.file(c.created)));
    // The others stay as they were.
    for (const char* f : c.present) {
      if (std::string(f) != c.created) {
        EXPECT_EQ(read_file(dir.file(f)), std::vector<uint8_t>{1}) << f;
      }
    }
  }
}

// A leftover that is not a plain file is neither emptied nor deleted.
TEST(Machine, OnlyAPlainFileIsEmptiedOrDeleted) {
  const struct {
    const char* name;
    void (*plant)(const ScratchDir&);
  } cases[] = {
      {"symbolic link", [](const ScratchDir& d) { fs::create_symlink(d.file("victim"), d.file("shit.mod")); }},
      {"hard link", [](const ScratchDir& d) { fs::create_hard_link(d.file("victim"), d.file("shit.mod")); }},
      {"read-only file",
       [](const ScratchDir& d) {
         write_file(d.file("shit.mod"), {1, 2, 3});
         fs::permissions(d.file("shit.mod"), fs::perms::owner_read | fs::perms::group_read);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    write_file(dir.file("victim"), {1, 2, 3});
    c.plant(dir);
    Rig r(dir.path.string());
    EXPECT_LT(pc::dos_create("shit.mod"), 0);
    EXPECT_FALSE(pc::dos_delete("shit.mod"));
    // A refused create must not enter the name among the run's own files.
    EXPECT_TRUE(r.m.created_files.empty());
    EXPECT_EQ(read_file(dir.file("victim")), (std::vector<uint8_t>{1, 2, 3}));
    // symlink_status looks at the link itself and does not follow it to the victim.
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir.file("shit.mod"))));
    EXPECT_EQ(read_file(dir.file("shit.mod")), (std::vector<uint8_t>{1, 2, 3}));
  }
}

// The exit chain runs each hook once, in order, however the program ends.
TEST(Machine, ExitHooksRunOnceInOrderAtTheEnd) {
  ScratchDir dir;
  pc::Machine m;
  pc::Headless clock(m, {}, pc::kNsPerSecond);
  m.backend = &clock;
  m.current_dir = dir.path.string();
  std::vector<int> ran;
  const int code = pc::run_program(m, [&] {
    pc::add_exit_hook([&] { ran.push_back(1); });
    pc::add_exit_hook([&] { ran.push_back(2); });
    pc::halt(3);
  });
  EXPECT_EQ(code, 3);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  // The list is emptied as well, so no hook is left to run a second time.
  EXPECT_TRUE(m.exit_hooks.empty());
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
    // The handle is left open on purpose: the file must go even though the program never closed
    // it.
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
