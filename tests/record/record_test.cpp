// loader-record runs the finished program file headless: the spine's trace,
// a shot of the faded-in picture, determinism, and its exit codes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "platform/screen/display.h"
#include "tests/support/command.h"
#include "tests/support/png_read.h"
#include "tests/support/run_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::read_png;
using testing_support::ScratchDir;

// The recorder with options as a shell would split them; stdout and stderr in out.
testing_support::Finished record(const std::string& args) {
  // Only the program path is quoted here. The args text reaches the shell as it is, so callers put
  // their own quotes around paths.
  return testing_support::shell(std::string("'") + LOADER_RECORD + "' " + args);
}

// A file that can't be opened gives an empty list, the same as an empty file.
std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The event part of a trace line: between the time and " retrace=".
std::string event_of(const std::string& line) {
  // In "0.000000 mode 3 retrace=0" the first space is at 8 and the marker at 15, so substr(9, 6)
  // gives "mode 3". The marker is searched from the right, so event text may hold spaces. Without
  // the marker the length becomes huge and substr stops at the end of the line.
  const size_t sp = line.find(' ');
  const size_t r = line.rfind(" retrace=");
  return line.substr(sp + 1, r - sp - 1);
}

// The shot time of 1.42 s lies between the fade's 63rd and 64th steps, when the palette is
// complete and the spine has not ended yet. Moving the F10 key moves the whole fade, so the shot
// must move with it.
TEST(Recorder, TheSpineSetsTheModeMakesAndDeletesTheModuleFileAndExitsZero) {
  ScratchDir dir;
  const std::string trace = dir.file("t.txt"), shot = dir.file("a.png");
  // F10 at 0.5 s: setpalz waits for the retrace at 0.514 s, the fade's 63rd
  // step at 1.412 s completes the palette, its 64th at 1.427 s ends the spine.
  const auto r = record("--dir '" + dir.path.string() + "' --keys F10@0.5,ENTER@3 --shot 1.42:'" + shot +
                        "' --trace '" + trace + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  const auto lines = lines_of(trace);
  std::vector<std::string> events;
  for (const auto& l : lines) {
    EXPECT_NE(l.find(" retrace="), std::string::npos) << l;
    events.push_back(event_of(l));
  }
  // Gives the index of the first event with this text, or events.size() when there is none.
  auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  // Proves that the mode change took place before it serves as a bound below. A missing key event
  // would get the index events.size() and fail the next check.
  ASSERT_LT(at("mode 0x13"), static_cast<long>(events.size()));
  EXPECT_LT(at("key 0x44 down bios 0x4400"), at("mode 0x13"));
  EXPECT_LT(at("mode 0x13"), at("create shit.mod"));
  EXPECT_LT(at("create shit.mod"), at("delete shit.mod"));
  EXPECT_LT(at("delete shit.mod"), at("mode 259"));
  EXPECT_EQ(events.back(), "exit 0");
  // The trace begins at time zero, written with six decimals. The ninth character is the space
  // before the event.
  EXPECT_EQ(lines.front().substr(0, 9), "0.000000 ");
  EXPECT_FALSE(fs::exists(dir.file("shit.mod")));

  // The shot is the payload picture under the palette.
  const auto png = read_png(shot);
  ASSERT_TRUE(png);
  // Packs both sizes into one number, so one check covers them: 320 * 1000 + 200 is 320200.
  ASSERT_EQ(png->width * 1000 + png->height, 320200);
  const auto& px = png->rgb;
  const auto picture = read_file(std::string(LOADER_DATA) + "/picture.raw");
  const auto pal = read_file(std::string(LOADER_DATA) + "/pal.bin");
  ASSERT_EQ(picture.size(), 64000u);
  for (size_t i = 0; i < 64000; ++i)
    for (int c = 0; c < 3; ++c) {
      // Each picture byte is a colour number, and each colour has three bytes in the palette, of
      // which the low six bits count.
      const int v = pal[picture[i] * 3 + c] & 63;
      // Widens six bits to eight by repeating the top two bits at the bottom, so that full
      // brightness stays full: 63 gives 252 | 3 = 255, 32 gives 128 | 2 = 130, and 0 stays 0.
      ASSERT_EQ(px[i * 3 + c], (v << 2) | (v >> 4)) << "pixel " << i;
    }
}

TEST(Recorder, TheSameScriptGivesTheSameRunByteForByte) {
  ScratchDir dir;
  std::vector<std::vector<uint8_t>> files;
  for (int i = 0; i < 2; ++i) {
    // Both runs use the same folder, so the run number starts each file name and keeps the second
    // run from overwriting the first one's files.
    const std::string n = std::to_string(i);
    const auto r = record("--dir '" + dir.path.string() + "' --keys RIGHT@0.3,F10@0.6,x@2 --shot 1:'" +
                          dir.file(n + ".png") + "' --shot 2.5:'" + dir.file(n + "b.png") + "' --trace '" +
                          dir.file(n + ".txt") + "' --wav '" + dir.file(n + ".wav") + "'");
    ASSERT_EQ(r.code, 0) << r.out;
    for (const char* suffix : {".png", "b.png", ".txt", ".wav"}) files.push_back(read_file(dir.file(n + suffix)));
  }
  // The first run's four files are at 0 to 3 and the second's at 4 to 7 in the same order, so k
  // and k + 4 are the same kind of output. The check for empty files keeps two empty outputs from
  // passing as equal.
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_FALSE(files[k].empty());
    EXPECT_EQ(files[k], files[k + 4]) << "file " << k;
  }
}

// Key scripts drawn at random (the seed fixed), each recorded twice with
// every output at once and a video in one container: every file comes out
// the same, byte for byte. The encoders run on threads, so this is where a
// run's bytes would come to depend on which thread finished first.
TEST(Recorder, TwoRunsOfTheSameScriptGiveTheSameBytesInEveryOutput) {
  ScratchDir dir;
  fs::copy_file(fs::path(LOADER_RECORD).parent_path() / "apocalyp.669", dir.file("apocalyp.669"));
  std::mt19937 draw(34);
  auto between = [&](double lo, double hi) {
    return lo + (hi - lo) * std::uniform_real_distribution<double>(0, 1)(draw);
  };
  for (const char* container : {"mp4", "webm", "mkv"}) {
    // The form stepped a few times, F10, ESC held somewhere in the show,
    // the end screen dismissed; shots anywhere.
    std::string keys;
    double t = between(0.2, 0.6);
    for (int presses = static_cast<int>(between(0, 4)); presses > 0; --presses, t += between(0.1, 0.4))
      keys += (between(0, 1) < 0.5 ? "RIGHT@" : "TAB@") + std::to_string(t) + ",";
    const double esc = between(8, 11);
    keys += "F10@" + std::to_string(t) + ",ESC@" + std::to_string(esc) + "+3,ENTER@" + std::to_string(esc + 4.5);
    const std::string shot_at = std::to_string(between(0, esc + 5));
    SCOPED_TRACE(std::string(container) + ": --keys " + keys + ", a shot at " + shot_at);
    std::vector<std::map<std::string, std::vector<uint8_t>>> runs;
    for (int i = 0; i < 2; ++i) {
      const fs::path out = dir.path / (std::string(container) + std::to_string(i));
      fs::create_directory(out);
      const auto r = record("--dir '" + dir.path.string() + "' --keys " + keys + " --max-seconds 20 --trace '" +
                            (out / "trace").string() + "' --wav '" + (out / "s.wav").string() + "' --frames '" +
                            (out / "frames").string() + "' --frame-hashes '" + (out / "hashes").string() + "' --shot " +
                            shot_at + ":'" + (out / "shot.png").string() + "' --video '" + (out / "video").string() +
                            "' --video-format " + container + " --video-size 320x240");
      ASSERT_EQ(r.code, 0) << r.out;
      std::map<std::string, std::vector<uint8_t>> files;
      for (const auto& e : fs::recursive_directory_iterator(out))
        if (e.is_regular_file()) files[fs::relative(e.path(), out).string()] = read_file(e.path().string());
      runs.push_back(std::move(files));
    }
    ASSERT_GT(runs[0].size(), 100u);
    EXPECT_TRUE(runs[0].count("video") && !runs[0]["video"].empty());
    for (const auto& [name, bytes] : runs[0]) {
      const auto other = runs[1].find(name);
      ASSERT_NE(other, runs[1].end()) << name << " only in the first run";
      EXPECT_TRUE(other->second == bytes) << name << " differs";
    }
    EXPECT_EQ(runs[0].size(), runs[1].size());
  }
}

TEST(Recorder, RunsWithoutKeysEndAtTheLimitAndLaterShotsShowTheLastDisplay) {
  ScratchDir dir;
  const auto r = record("--dir '" + dir.path.string() + "' --max-seconds 5 --shot 900:'" + dir.file("late.png") +
                        "' --trace '" + dir.file("t.txt") + "'");
  // Reaching --max-seconds has its own exit code, which tells it from a program that ended by
  // itself with 0.
  EXPECT_EQ(r.code, 124) << r.out;
  const auto late = read_png(dir.file("late.png"));
  ASSERT_TRUE(late);
  // 80 columns of 9 pixels and 25 rows of 16 make 720x400.
  EXPECT_EQ(late->width * 1000 + late->height, 720400);  // still on the 80x25 start screen
  EXPECT_EQ(event_of(lines_of(dir.file("t.txt")).back()), "exit 124");
}

TEST(Recorder, BadOptionsGiveOneLineAndCode2) {
  ScratchDir dir;
  const struct {
    std::string args;
    std::string says;
  } cases[] = {
      {"--keys NOPE@1", "unknown key"},
      {"--keys F10", "KEY@SECONDS"},
      {"--shot nonsense", "SECONDS:FILE"},
      {"--max-seconds -3", "max-seconds"},
      {"--dir /nonexistent/folder", "--dir /nonexistent/folder is not a folder"},
  };
  for (const auto& c : cases) {
    // The case that tests --dir must bring the only one. The others get the scratch folder, so
    // that the option under test is the one thing wrong with the command.
    const bool own_dir = c.args.find("--dir") != std::string::npos;
    const auto r = record((own_dir ? "" : "--dir '" + dir.path.string() + "' ") + c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
  }
  // An unwritable output file is reported, and the run still exits.
  const auto r = record("--dir '" + dir.path.string() + "' --keys ESC@0.2 --trace /nonexistent/t.txt");
  // ESC alone would end the run with 0, so the code 2 comes from the trace file that could not be
  // written.
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("cannot write"), std::string::npos) << r.out;
}

// A program file that carries no board data is refused before the run, with
// one line naming it, and nothing is written.
TEST(Recorder, AProgramFileWithoutTheBoardsDataIsRefusedBeforeTheRun) {
  ScratchDir dir;
  testing_support::write_file(dir.file("tiny"), std::vector<uint8_t>(1000, 0x90));
  const auto r = record("--program '" + dir.file("tiny") + "' --dir '" + dir.path.string() +
                        "' --keys F10@0.2,ENTER@3 --trace '" + dir.file("t.txt") + "'");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("loader-record: the program file " + dir.file("tiny") + " is too short"), std::string::npos)
      << r.out;
  EXPECT_FALSE(fs::exists(dir.file("t.txt")));
  EXPECT_FALSE(fs::exists(dir.file("shit.mod")));
}

// The main module played is the one that goes with the program file given:
// beside it in a run folder, or, for an installed intro's program file
// (libexec/NAME/loader), in that intro's data folder (share/NAME/); a module
// that does not load shows which one was taken.
TEST(Recorder, TheModuleOfTheProgramFileGivenIsPlayed) {
  const fs::path program = fs::path(LOADER_RECORD).parent_path() / "loader";
  for (const char* layout : {"run folder", "installed"}) {
    SCOPED_TRACE(layout);
    ScratchDir root;
    const bool installed = std::string(layout) == "installed";
    const fs::path lib = installed ? root.path / "usr/libexec/rust-loader" : root.path / "run";
    const fs::path data = installed ? root.path / "usr/share/rust-loader" : lib;
    fs::create_directories(lib);
    fs::create_directories(data);
    fs::copy_file(program, lib / "loader");
    testing_support::write_file((data / "apocalyp.669").string(), {'i', 'f'});  // a 669 signature, nothing after
    const auto r = record("--program '" + (lib / "loader").string() + "' --keys F10@1 --max-seconds 12");
    EXPECT_NE(r.out.find("File format error in apocalyp.669"), std::string::npos) << r.out;
  }
}

TEST(Recorder, TheFormIsSteppedByKeysAndF10StartsThePictureScene) {
  ScratchDir dir;
  const auto r =
      record("--dir '" + dir.path.string() + "' --keys RIGHT@1,RIGHT@1.5,TAB@2,RIGHT@2.5,F10@3 --shot 0.5:'" +
             dir.file("start.png") + "' --trace '" + dir.file("t.txt") + "'");
  // No main module in the folder: the main run says so and the program ends.
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("File format error in apocalyp.669"), std::string::npos) << r.out;
  std::vector<std::string> events;
  for (const auto& l : lines_of(dir.file("t.txt"))) events.push_back(event_of(l));
  const auto f10 = std::find(events.begin(), events.end(), "key 0x44 down bios 0x4400");
  ASSERT_NE(f10, events.end());
  // Two steps right from "  Sound Blaster", one from " 286 ".
  EXPECT_EQ(*(f10 + 1), "output Speaker 16000 Hz");
  EXPECT_EQ(*(f10 + 2), "mode 0x13");
  const auto start = read_png(dir.file("start.png"));
  ASSERT_TRUE(start);
  EXPECT_EQ(start->rgb.size(), 720u * 400 * 3);
}

TEST(Recorder, EscInTheFormEndsAtOnceWithACleanScreen) {
  ScratchDir dir;
  const auto r = record("--dir '" + dir.path.string() + "' --keys ESC@0.5 --shot 5:'" + dir.file("end.png") +
                        "' --trace '" + dir.file("t.txt") + "'");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(event_of(lines_of(dir.file("t.txt")).back()), "exit 0");
  const auto end = read_png(dir.file("end.png"));
  ASSERT_TRUE(end);
  const auto& px = end->rgb;
  ASSERT_EQ(px.size(), 720u * 400 * 3);
  // Blank but for the cursor.
  size_t lit = 0;
  // Counts colour bytes that are not zero, so a white pixel counts three times.
  for (uint8_t v : px) lit += v != 0;
  // The cursor may light 9 pixels in 2 rows with 3 bytes each, which is 54; the added 1 lets
  // exactly 54 pass.
  EXPECT_LT(lit, 9u * 2 * 3 + 1);
}

TEST(Recorder, AWholeRunSpeaksPlaysTheShowAndEndsOnTheEndScreen) {
  ScratchDir dir;
  fs::copy_file(fs::path(LOADER_RECORD).parent_path() / "apocalyp.669", dir.file("apocalyp.669"));
  const auto r = record("--dir '" + dir.path.string() + "' --keys F10@0.5,ESC@30+3,ENTER@45 --shot 3:'" +
                        dir.file("face.png") + "' --shot 40:'" + dir.file("end.png") + "' --trace '" +
                        dir.file("t.txt") + "' --wav '" + dir.file("s.wav") + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  std::vector<std::string> events;
  for (const auto& l : lines_of(dir.file("t.txt")))
    if (l.find(" key ") == std::string::npos) events.push_back(event_of(l));
  const std::vector<std::string> expected = {"mode 3",
                                             "output dma-sb-mono 4000 Hz",
                                             "mode 0x13",
                                             "create shit.mod",
                                             "play start DMA-SB-Mono 4000",
                                             "play stop",
                                             "delete shit.mod",
                                             "play start DMA-SB-Mono 4000",
                                             "irqmask 0x7A",
                                             "irqmask 0x00",
                                             "mode 3",
                                             "mode 259",
                                             "mode 3",
                                             "play stop",
                                             "exit 0"};
  EXPECT_EQ(events, expected);
  EXPECT_FALSE(fs::exists(dir.file("shit.mod")));

  // While the face speaks, the screen is the picture outside the eyes and mouth.
  const auto face = read_png(dir.file("face.png"));
  ASSERT_TRUE(face);
  ASSERT_EQ(face->width * 1000 + face->height, 320200);
  const auto& px = face->rgb;
  const auto picture = read_file(std::string(LOADER_DATA) + "/picture.raw");
  const auto pal = read_file(std::string(LOADER_DATA) + "/pal.bin");
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const bool eyes = y >= 82 && y <= 101 && x >= 122 && x <= 215;
      const bool mouth = y >= 133 && y <= 145 && x >= 150 && x <= 187;
      if (eyes || mouth) continue;
      const size_t i = static_cast<size_t>(y) * 320 + x;
      for (int c = 0; c < 3; ++c) {
        const int v = pal[picture[i] * 3 + c] & 63;
        ASSERT_EQ(px[i * 3 + c], (v << 2) | (v >> 4)) << x << "," << y;
      }
    }
  const auto end = read_png(dir.file("end.png"));
  ASSERT_TRUE(end);
  EXPECT_EQ(end->rgb.size(), 720u * 400 * 3);

  // The sound: 4000 Hz mono for the whole run, not silent.
  const auto wav = read_file(dir.file("s.wav"));
  ASSERT_GT(wav.size(), 44u);
  EXPECT_EQ(wav[22] | wav[23] << 8, 1);
  EXPECT_EQ(wav[24] | wav[25] << 8 | wav[26] << 16, 4000);
  int peak = 0;
  for (size_t i = 44; i + 1 < wav.size(); i += 2)
    peak = std::max(peak, std::abs(static_cast<int16_t>(wav[i] | wav[i + 1] << 8)));
  EXPECT_GT(peak, 3000);
  EXPECT_LT(peak, 32767);
}

TEST(Recorder, FramesAreEveryRetraceAt640x480) {
  ScratchDir dir;
  const auto r = record("--dir '" + dir.path.string() + "' --keys ESC@0.3 --frames '" + dir.file("frames") + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  // Retraces begin at 0, 14.27 ms, ... 299.6 ms before ESC ends the run.
  std::vector<std::string> names;
  // A directory is listed in no fixed order, so the names are sorted. Their leading zeros make
  // text order the same as number order.
  for (const auto& e : fs::directory_iterator(dir.file("frames"))) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  // Frame 21 starts at 299.6 ms, just before ESC at 300 ms, and frame 22 would start near 314 ms.
  // Numbers 0 to 21 make 22 files.
  ASSERT_EQ(names.size(), 22u);
  EXPECT_EQ(names.front(), "000000.png");
  EXPECT_EQ(names.back(), "000021.png");
  const auto first = read_png(dir.file("frames/000000.png"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width * 1000 + first->height, 640480);
  // The start screen stands still, so later frames show it too; the cursor
  // blinks every 8 retraces.
  auto pixels = [&](const char* name) { return read_png(dir.file(name)).value_or(testing_support::RgbPicture{}).rgb; };
  // The cursor phase is the frame number divided by 8: frame 1 is in phase 0 like the first, frame
  // 8 in phase 1, and frame 16 in phase 2, which looks like phase 0 again.
  EXPECT_EQ(pixels("frames/000001.png"), first->rgb);
  EXPECT_NE(pixels("frames/000008.png"), first->rgb);
  EXPECT_EQ(pixels("frames/000016.png"), first->rgb);
}

// Each frame decodes to the shot of its retrace scaled to 640x480, in every
// mode: the form (cursor on and off), the face, letters in flight, the red-out
// of a wipe and the 80x50 end screen.
TEST(Recorder, FramesDecodeToTheShotsOfTheirRetraces) {
  ScratchDir dir;
  fs::copy_file(fs::path(LOADER_RECORD).parent_path() / "apocalyp.669", dir.file("apocalyp.669"));
  const int frames[] = {3, 10, 300, 700, 1039, 1720, 3900};
  std::string shots;
  for (const int n : frames) {
    char t[32];
    std::snprintf(t, sizeof t, "%.9f", static_cast<double>(n * pc::kFrameNs) / pc::kNsPerSecond);
    shots += " --shot " + std::string(t) + ":'" + dir.file("shot" + std::to_string(n) + ".png") + "'";
  }
  const auto r = record("--dir '" + dir.path.string() + "' --keys F10@0.5,ESC@52+3,ENTER@56 --max-seconds 60" + shots +
                        " --frames '" + dir.file("frames") + "'");
  ASSERT_EQ(r.code, 0) << r.out;
  int modes = 0;
  for (const int n : frames) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const auto shot = read_png(dir.file("shot" + std::to_string(n) + ".png"));
    char name[32];
    std::snprintf(name, sizeof name, "frames/%06d.png", n);
    const auto frame = read_png(dir.file(name));
    ASSERT_TRUE(shot && frame);
    const host::Image want = pc::scale_nearest(host::Image{shot->width, shot->height, shot->rgb}, 640, 480);
    EXPECT_EQ(frame->width * 1000 + frame->height, 640480);
    EXPECT_TRUE(frame->rgb == want.rgb);
    modes |= shot->width == 320 ? 1 : 2;
  }
  EXPECT_EQ(modes, 3);
}

}  // namespace
