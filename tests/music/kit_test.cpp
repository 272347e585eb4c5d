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
  EXPECT_STREQ(music::ActiveDevice().id, "Speaker");
  for (const auto& c : cases) {
    music::DevID = c.id;
    music::SetVTDevice();
    EXPECT_STREQ(music::ActiveDevice().id, c.device) << c.id;
    EXPECT_EQ(music::ActiveDevice().channels, c.channels) << c.id;
  }
  EXPECT_EQ(music::DevPtr, nullptr);  // the last lookup found nothing
}

TEST_F(KitDevices, TheRateIsSettledWithinWhatTheKitDrives) {
  const struct {
    uint16_t asked, settled;
  } cases[] = {{4000, 4000}, {16000, 16000}, {44000, 44000}, {48000, 44000}, {1000, 4000}};
  for (const auto& c : cases) {
    music::DesiredHz = c.asked;
    music::SetVTFreq();
    EXPECT_EQ(music::DesiredHz, c.settled) << c.asked;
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
    music::TSongStatus status;
  } cases[] = {
      {"shit.mod", speech, "shit.MOD", music::msOK},
      {"SPEECH.MOD", speech, "speech", music::msOK},  // ".MOD" added, case ignored
      {"apocalyp.669", main, "apocalyp.669", music::msOK},
      {"", {}, "missing.669", music::msFileOpenError},
      {"cut.mod", cut(speech, 2000), "cut.mod", music::msFileTooShort},
      {"cut.669", cut(main, 20000), "cut.669", music::msFileTooShort},
      {"huge.669", huge, "huge.669", music::msFileDamaged},
      {"text.mod", std::vector<uint8_t>(3000, 'x'), "text.mod", music::msNotLoaded},
      // Too short to tell any format: cannot be read at all.
      {"empty.mod", std::vector<uint8_t>{}, "empty.mod", music::msFileDamaged},
      {"start.mod", cut(speech, 1000), "start.mod", music::msFileDamaged},
      {"x.mod", std::vector<uint8_t>(1083, 'x'), "x.mod", music::msFileDamaged},
      // The Composer 669 signature with a header that cannot be.
      {"sig.669", {'i', 'f'}, "sig.669", music::msFileDamaged},
      {"head.669", cut(main, 0x1F0), "head.669", music::msFileDamaged},
      {"many.669",
       [&] {
         auto b = main;
         b[0x6E] = 255;
         return b;
       }(),
       "many.669", music::msFileDamaged},
      {"patterns.669",
       [&] {
         auto b = main;
         b[0x6F] = 200;
         return b;
       }(),
       "patterns.669", music::msFileDamaged},
      {"records.669", cut(main, 0x1F1 + 30), "records.669", music::msFileTooShort},
  };
  for (const auto& c : cases) {
    if (*c.file) put(c.file, c.bytes);
    music::TSong song;
    song.Init();
    song.LoadFName(c.load);
    EXPECT_EQ(song.Status, c.status) << c.load;
    song.Done();
  }
}

TEST_F(KitLoad, AFolderIsNoModuleFile) {
  std::filesystem::create_directory(dir.file("songs.669"));
  music::TSong song;
  song.Init();
  song.LoadFName("songs.669");
  EXPECT_EQ(song.Status, music::msFileOpenError);
}

}  // namespace
