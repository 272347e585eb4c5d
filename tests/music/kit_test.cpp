// The kit's device table, rate settling and what a load makes of a file.
#include <filesystem>

#include "tests/music/music_rig.h"

namespace {

using music_test::asset;
using music_test::MusicRig;

using KitDevices = MusicRig;

TEST_F(KitDevices, EachProgramIdSelectsItsDeviceAndAnUnknownIdKeepsTheActiveOne) {
  const struct {
    const char* id;
    const char* device;  // the active device afterwards
    int channels;
  } cases[] = {
      {"dma-sb-mono", "DMA-SB-Mono", 1}, {"dma-sb-stereo", "DMA-SB-Stereo", 2}, {"adlib", "AdLib", 1},
      {"Speaker", "Speaker", 1},         {"DAC-mono", "DAC-Mono", 1},           {"gravis", "DAC-Mono", 1},
  };
  EXPECT_STREQ(kit::ActiveDevice().id, "Speaker");
  for (const auto& c : cases) {
    kit::DevID = c.id;
    kit::SetVTDevice();
    EXPECT_STREQ(kit::ActiveDevice().id, c.device) << c.id;
    EXPECT_EQ(kit::ActiveDevice().channels, c.channels) << c.id;
  }
  EXPECT_EQ(kit::DevPtr, nullptr);  // the last lookup found nothing
}

TEST_F(KitDevices, TheRateIsSettledWithinWhatTheKitDrives) {
  const struct {
    uint16_t asked, settled;
  } cases[] = {{4000, 4000}, {16000, 16000}, {44000, 44000}, {48000, 44000}, {1000, 4000}};
  for (const auto& c : cases) {
    kit::DesiredHz = c.asked;
    kit::SetVTFreq();
    EXPECT_EQ(kit::DesiredHz, c.settled) << c.asked;
  }
}

using KitLoad = MusicRig;

TEST_F(KitLoad, StatusTellsHowTheFileRead) {
  const auto speech = asset("speech.mod");
  const auto main = asset("apocalyp.669");
  auto cut = [](std::vector<uint8_t> b, size_t n) {
    b.resize(n);
    return b;
  };
  // A Composer 669 header whose sample records claim 2 GiB each.
  auto huge = main;
  for (int i = 0; i < huge[0x6E]; ++i) {
    const size_t at = 0x1F1 + i * 25 + 13;
    huge[at] = 0;
    huge[at + 1] = 0;
    huge[at + 2] = 0;
    huge[at + 3] = 0x80;
  }
  const struct {
    const char* file;  // written to the folder when there are bytes
    std::vector<uint8_t> bytes;
    const char* load;  // the name handed to the kit
    kit::TSongStatus status;
  } cases[] = {
      {"shit.mod", speech, "shit.MOD", kit::msOK},
      {"SPEECH.MOD", speech, "speech", kit::msOK},  // ".MOD" added, case ignored
      {"apocalyp.669", main, "apocalyp.669", kit::msOK},
      {"", {}, "missing.669", kit::msFileOpenError},
      {"cut.mod", cut(speech, 2000), "cut.mod", kit::msFileTooShort},
      {"cut.669", cut(main, 20000), "cut.669", kit::msFileTooShort},
      {"huge.669", huge, "huge.669", kit::msFileDamaged},
      {"text.mod", std::vector<uint8_t>(3000, 'x'), "text.mod", kit::msNotLoaded},
      // Too short to tell any format: cannot be read at all.
      {"empty.mod", std::vector<uint8_t>{}, "empty.mod", kit::msFileDamaged},
      {"start.mod", cut(speech, 1000), "start.mod", kit::msFileDamaged},
      {"x.mod", std::vector<uint8_t>(1083, 'x'), "x.mod", kit::msFileDamaged},
      // The Composer 669 signature with a header that cannot be.
      {"sig.669", {'i', 'f'}, "sig.669", kit::msFileDamaged},
      {"head.669", cut(main, 0x1F0), "head.669", kit::msFileDamaged},
      {"many.669", [&] { auto b = main; b[0x6E] = 255; return b; }(), "many.669", kit::msFileDamaged},
      {"patterns.669", [&] { auto b = main; b[0x6F] = 200; return b; }(), "patterns.669", kit::msFileDamaged},
      {"records.669", cut(main, 0x1F1 + 30), "records.669", kit::msFileTooShort},
  };
  for (const auto& c : cases) {
    if (*c.file) put(c.file, c.bytes);
    kit::TSong song;
    song.Init();
    song.LoadFName(c.load);
    EXPECT_EQ(song.Status, c.status) << c.load;
    song.Done();
  }
}

TEST_F(KitLoad, AFolderIsNoModuleFile) {
  std::filesystem::create_directory(dir.file("songs.669"));
  kit::TSong song;
  song.Init();
  song.LoadFName("songs.669");
  EXPECT_EQ(song.Status, kit::msFileOpenError);
}

}  // namespace
