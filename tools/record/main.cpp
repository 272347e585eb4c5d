// loader-record: runs the intro headless on a virtual clock and writes what it
// showed, played and did to files.
#include <CLI/CLI.hpp>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/input/key_script.h"
#include "tools/record/record.h"
#include "tools/record/signals.h"

namespace {

// A usage error: one line, what it quotes escaped, and code 2.
int usage_error(const std::string& line) {
  std::fprintf(stderr, "loader-record: %s\n", pc::printable(line).c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A video starts fresh encoders for each of its parts, whose large buffers
  // come and go on many threads: as mappings of their own they go back to
  // the system when freed, instead of staying in the threads' heaps (a fixed
  // threshold, which freeing does not raise).
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // Setting one threshold fixes the other at its start, 128 KiB: freed
  // memory at a heap's top went back to the system and was faulted in again
  // a picture later, each time stopping every core the process runs on. Up
  // to 16 MiB free at a heap's top stays.
  mallopt(M_TRIM_THRESHOLD, 16 << 20);
  CLI::App app{"Runs the intro without a screen on a virtual clock and records it."};
  app.set_version_flag("--version", "loader-record " LOADER_VERSION);
  loader::RecordOptions o;
  std::vector<std::string> shots;
  app.add_option("--program", o.program,
                 "program file to run, its board's data and tail read from it, its run folder's module played when it "
                 "lies beside it (default: loader beside this tool, or the installed one)");
  app.add_option("--dir", o.dir,
                 "current folder of the run (default: a private folder with the main module "
                 "from beside this tool, or the installed one)");
  app.add_option("--keys", o.keys, "key script: KEY@SECONDS[+HOLD],... e.g. F10@1,ESC@40+3,ENTER@45");
  app.add_option("--keys-file", o.keys_file,
                 "key script from a file, one item a line: a run the window saved (loader-run-NNN.keys) "
                 "with its clock, replayed as it went");
  app.add_option("--shot", shots, "SECONDS:FILE.png, what the screen shows at that time (repeatable)");
  app.add_option("--wav", o.wav, "the sound, as 16-bit PCM WAV at the output's rate and channel count (- for stdout)");
  app.add_option("--frames", o.frames, "folder for a 640x480 PNG of every retrace (70.086 a second), for video");
  app.add_option("--frame-hashes", o.frame_hashes,
                 "a line RETRACE HASH for every retrace whose display differs from the one before");
  app.add_option("--video", o.video,
                 "a video file, as its name ends: .mp4 (H.264, AAC), .webm (VP9, Opus), .mkv (FFV1, FLAC, "
                 "lossless); - for stdout with --video-format");
  app.add_option("--video-format", o.video_format, "mp4, webm or mkv, whatever the --video file's name");
  app.add_option("--video-size", o.video_size,
                 "WIDTHxHEIGHT of the video, the 4:3 picture centred in it, or native: the display's own 720x400 "
                 "pixels, shown at 4:3")
      ->capture_default_str();
  app.add_option("--video-fps", o.video_fps,
                 "frames a second, e.g. 60, 50 or 30: each shows the retrace a monitor at that rate would catch "
                 "(default: every retrace, 70.086 a second)");
  app.add_option("--trace", o.trace, "a line per event: SECONDS EVENT ... retrace=N (- for stdout)");
  app.add_option("--max-seconds", o.max_seconds, "end the run at this virtual time, exit code 124")
      ->capture_default_str();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    return usage_error(e.what());
  }
  // A name given empty is a mistake, not "none".
  for (const char* option : {"--program", "--dir", "--keys-file", "--wav", "--frames", "--frame-hashes", "--video",
                             "--video-format", "--video-size", "--video-fps", "--trace"}) {
    if (app.count(option) == 0) continue;
    const auto given = app.get_option(option)->results();
    if (std::any_of(given.begin(), given.end(), [](const std::string& v) { return v.empty(); }))
      return usage_error(std::string(option) + " is given an empty value");
  }
  for (const char* option : {"--video-format", "--video-size", "--video-fps"})
    if (app.count(option) > 0 && o.video.empty())
      return usage_error(std::string(option) + " is for --video, which is not given");
  o.max_seconds_given = app.count("--max-seconds") > 0;
  for (const auto& s : shots) {
    loader::Shot shot;
    std::string error;
    if (!loader::parse_shot(s, &shot, &error)) return usage_error(error);
    o.shots.push_back(shot);
  }
  o.progress = isatty(STDERR_FILENO) != 0;
  // The stop signals stay caught to the very end: exit() flushes and leaves
  // without undoing them, so a late signal cannot kill the process.
  loader::StopSignals to_the_end;
  std::exit(loader::record(o));
}
