// The program file's tail: the picture, the temporary module file, and how
// the readers behave on short, missing or odd files.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "platform/pc/run.h"
#include "show/payload.h"
#include "show/vga.h"
#include "tests/support/run_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::Rig;
using testing_support::ScratchDir;
using testing_support::write_file;

// The value follows the index and the seed, so bytes that are shifted or come from the wrong block
// show up. 256 steps of 7 come back to the same byte, and i / 251 breaks that repeat: with seed 1,
// byte 0 is 13 and byte 256 is 14.
std::vector<uint8_t> pattern(size_t n, unsigned seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 7 + seed * 13 + i / 251) & 0xFF);
  return v;
}

// A program file: `head` bytes of program, then picture and module.
struct ProgramFile {
  std::vector<uint8_t> picture = pattern(show::kPictureBytes, 1);
  std::vector<uint8_t> module = pattern(show::kSpeechModuleBytes, 2);
  std::vector<uint8_t> bytes;
  // The blocks are joined with no header or length between them, so the payload can be found only
  // by counting back from the end of the file. A head of 0 gives a file that is payload alone.
  explicit ProgramFile(size_t head) {
    bytes = pattern(head, 3);
    bytes.insert(bytes.end(), picture.begin(), picture.end());
    bytes.insert(bytes.end(), module.begin(), module.end());
  }
};

// A machine in the scratch folder whose program file is its "prog".
struct ProgramRig : Rig {
  // Rig is built first as the base, so m already exists when the body points it at the file.
  explicit ProgramRig(const ScratchDir& dir) : Rig(dir.path.string()) { m.program_file = dir.file("prog"); }
};

class Payload : public ::testing::Test {
 protected:
  // show::pp is a global that outlives a test, so each test starts by clearing it.
  void SetUp() override { show::reset_payload(); }
  // Writes "prog": `head` bytes of program, then the payload.
  ProgramFile program(size_t head) {
    ProgramFile pf(head);
    write_file(dir.file("prog"), pf.bytes);
    return pf;
  }
  // Belongs to the fixture and so outlives the rigs, which are locals of the test bodies.
  ScratchDir dir;
};

TEST_F(Payload, OnlyTheLastBytesCountWhateverComesBefore) {
  // 1 puts the payload at an odd offset, and 200000 at one that does not fit in 16 bits.
  for (size_t head : {size_t{0}, size_t{1}, size_t{5000}, size_t{200000}}) {
    SCOPED_TRACE(head);
    const ProgramFile pf = program(head);
    ProgramRig r(dir);
    show::VideoMode(0x13);
    show::affpic();
    ASSERT_NE(show::pp, nullptr);
    EXPECT_TRUE(std::equal(pf.picture.begin(), pf.picture.end(), *show::pp));
    EXPECT_TRUE(std::equal(pf.picture.begin(), pf.picture.end(), r.m.vga.begin()));
    // Nothing past the 64000th byte is stored: the hidden frame-buffer bytes stay clear.
    EXPECT_TRUE(std::all_of(r.m.vga.begin() + 64000, r.m.vga.end(), [](uint8_t b) { return b == 0; }));
    show::xtrakmod();
    EXPECT_EQ(read_file(dir.file("shit.mod")), pf.module);
    show::delmod();
    EXPECT_FALSE(fs::exists(dir.file("shit.mod")));
    // SetUp runs once per test, not once per pass, so the loop clears the payload state itself
    // before the next rig is built.
    show::reset_payload();
  }
}

TEST_F(Payload, InitloadFadesThePictureInAfterBlackingThePalette) {
  const ProgramFile pf = program(100);
  ProgramRig r(dir);
  std::vector<std::string> events;
  r.m.trace = [&](std::string_view e) { events.emplace_back(e); };
  show::initload();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front(), "mode 0x13");
  EXPECT_EQ(r.m.mode, 0x13);
  // No starting count is subtracted, so the 66 covers everything since the rig was built.
  EXPECT_EQ(r.retraces(), 1 + 1 + 64);  // the first frame, setpalz, the fade
  EXPECT_TRUE(std::equal(pf.picture.begin(), pf.picture.end(), r.m.vga.begin()));
}

TEST_F(Payload, LeftoverModuleFileIsOverwrittenAndDeleted) {
  const ProgramFile pf = program(10);
  // Comparing the vectors also compares their lengths, so old bytes left standing past the end of
  // the module would fail the test.
  write_file(dir.file("shit.mod"), std::vector<uint8_t>(200000, 0xEE));
  ProgramRig r(dir);
  show::xtrakmod();
  EXPECT_EQ(read_file(dir.file("shit.mod")), pf.module);
  show::delmod();
  EXPECT_FALSE(fs::exists(dir.file("shit.mod")));
}

TEST_F(Payload, DelmodWithoutTheFileDoesNothing) {
  write_file(dir.file("other"), {1, 2, 3});
  Rig r(dir.path.string());
  show::delmod();
  EXPECT_TRUE(fs::exists(dir.file("other")));
}

TEST_F(Payload, NamesMatchWithoutRegardToCase) {
  const ProgramFile pf = program(10);
  write_file(dir.file("SHIT.Mod"), {9, 9, 9});
  ProgramRig r(dir);
  show::xtrakmod();  // reaches the existing file whatever its spelling
  EXPECT_EQ(read_file(dir.file("SHIT.Mod")), pf.module);
  // A third spelling, matching neither the file on disk nor the name used elsewhere here. The
  // handle is closed before the file is deleted.
  const int h = pc::dos_open_read("shit.MOD");
  EXPECT_GE(h, 0);
  pc::dos_close(h);
  show::delmod();
  EXPECT_FALSE(fs::exists(dir.file("SHIT.Mod")));
}

TEST_F(Payload, ShortOrMissingProgramFileGivesABlackPictureAndAnEmptyModule) {
  for (const char* name : {"short", "missing"}) {
    SCOPED_TRACE(name);
    // One byte under the required tail is the boundary case. The "missing" name is never written
    // at all.
    if (std::string(name) == "short") write_file(dir.file("short"), pattern(show::kTailBytes - 1, 5));
    Rig r(dir.path.string());
    r.m.program_file = dir.file(name);
    show::VideoMode(0x13);
    show::affpic();
    ASSERT_NE(show::pp, nullptr);
    // The short file is full of pattern bytes, so an all-zero copy shows that no partial picture
    // was kept.
    EXPECT_TRUE(std::all_of(*show::pp, *show::pp + show::kPictureBytes, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(r.m.vga.begin(), r.m.vga.end(), [](uint8_t b) { return b == 0; }));
    show::xtrakmod();
    EXPECT_TRUE(fs::exists(dir.file("shit.mod")));
    EXPECT_EQ(fs::file_size(dir.file("shit.mod")), 0u);
    show::delmod();
    EXPECT_FALSE(fs::exists(dir.file("shit.mod")));
    show::reset_payload();
  }
}

TEST_F(Payload, TheModuleFileIsNeverWrittenOrDeletedThroughALink) {
  const ProgramFile pf = program(10);
  write_file(dir.file("victim"), {1, 2, 3});
  fs::create_symlink(dir.file("victim"), dir.file("shit.mod"));
  ProgramRig r(dir);
  show::xtrakmod();
  show::delmod();
  // Writing through the link would have changed these three bytes, and deleting through it would
  // have removed the file.
  EXPECT_EQ(read_file(dir.file("victim")), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(fs::is_symlink(dir.file("shit.mod")));
}

TEST_F(Payload, AModuleFolderOfThatNameIsLeftAlone) {
  const ProgramFile pf = program(10);
  // The folder is empty, so a general remove call could delete it; the check therefore covers
  // delmod as well as the write.
  fs::create_directory(dir.file("shit.mod"));
  ProgramRig r(dir);
  show::xtrakmod();
  show::delmod();
  EXPECT_TRUE(fs::is_directory(dir.file("shit.mod")));
}

TEST_F(Payload, UnwritableFolderLeavesNoModuleFileAndGoesOn) {
  const ProgramFile pf = program(10);
  // The program file is written and the rig built before the folder stops accepting writes.
  ProgramRig r(dir);
  // Root writes into read-only folders; a folder that is gone refuses anyone.
  if (geteuid() == 0) r.m.current_dir = dir.file("gone");
  else fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec);
  show::xtrakmod();
  show::delmod();
  EXPECT_FALSE(fs::exists(dir.file("shit.mod")));
  EXPECT_FALSE(fs::exists(dir.file("gone")));
  EXPECT_TRUE(r.m.created_files.empty());
}

TEST_F(Payload, NoMemoryForThePictureCopyStopsWith203InGraphicsMode) {
  const ProgramFile pf = program(10);
  ProgramRig r(dir);
  pc::Machine& m = r.m;
  m.heap_exhausted = true;
  const int code = pc::run_program(m, [] { show::initload(); });
  EXPECT_EQ(code, 203);
  // The mode was set before the allocation failed, and ending the run does not switch back to
  // text.
  EXPECT_EQ(m.mode, 0x13);
}

TEST_F(Payload, ARunThatEndsEarlyRemovesTheModuleFileItMade) {
  const ProgramFile pf = program(10);
  ProgramRig r(dir);
  pc::Machine& m = r.m;
  // The run halts before any delmod call, so the file has to be removed by the ending of the run
  // itself.
  const int code = pc::run_program(m, [] {
    show::xtrakmod();
    pc::halt(7);
  });
  EXPECT_EQ(code, 7);
  EXPECT_FALSE(fs::exists(dir.file("shit.mod")));
}

}  // namespace
