// A recording of the intro: the program run on the headless backend, with
// shots, a trace, video frames and the sound written to files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loader {

struct Shot {
  int64_t t_ns = 0;
  std::string file;
};

struct RecordOptions {
  std::string program;    // the program file whose tail is read
  std::string dir;        // the run's current directory; empty: a private one
  std::string keys;       // KEY@SECONDS[+HOLD],...
  std::string keys_file;  // the same from a file: a run the window saved, say
  std::vector<Shot> shots;
  std::string wav;           // empty: no sound file; "-": standard output
  std::string trace;         // empty: no trace file; "-": standard output
  std::string frames;        // empty: no frames; else a folder for one PNG a retrace
  std::string frame_hashes;  // empty: none; else a file of "RETRACE HASH" lines
  std::string video;         // empty: none; "-": standard output; else .mp4, .webm or .mkv
  std::string video_format;  // mp4, webm or mkv; empty: by the video file's extension
  std::string video_size = "1440x1080";
  std::string video_fps;  // frames a second; empty: the machine's retrace rate
  double max_seconds = 600;
  bool max_seconds_given = false;  // else a key script's stop= ends the run
  bool progress = false;           // a progress line on stderr
};

// Parses "SECONDS:FILE"; false with a reason on a bad value.
bool parse_shot(const std::string& text, Shot* shot, std::string* error);

// Runs the program under the options and returns its exit code: the
// program's own, 124 when the time limit ends it, 128 + the signal on
// SIGHUP, SIGINT or SIGTERM. A bad option or an output path that cannot take
// its file prints one line to stderr and returns 2 before the run; an output
// that fails to be written gives 2 whatever ended the run. Output files are
// written whole or not at all; devices, FIFOs and standard output as they go.
int record(const RecordOptions& options);

}  // namespace loader
