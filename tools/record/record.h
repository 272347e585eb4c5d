// A recording of the intro: the program run on the headless backend, with
// shots, a trace and the sound written to files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loader {

struct Shot {
  double seconds = 0;
  std::string file;
};

struct RecordOptions {
  std::string program;   // the program file whose tail is read
  std::string dir;       // the run's current directory
  std::string keys;      // KEY@SECONDS[+HOLD],...
  std::vector<Shot> shots;
  std::string wav;       // empty: no sound file
  std::string trace;     // empty: no trace file
  std::string frames;    // empty: no frames; else a folder for one PNG a retrace
  std::string frame_hashes;  // empty: none; else a file of "RETRACE HASH" lines
  double max_seconds = 600;
};

// Parses "SECONDS:FILE"; false with a reason on a bad value.
bool parse_shot(const std::string& text, Shot* shot, std::string* error);

// Runs the program under the options and returns its exit code (124 when the
// time limit ends it, 128 + the signal on SIGINT or SIGTERM). Output files
// are written whole or not at all; on a bad option or file it prints one line
// to stderr and returns 2.
int record(const RecordOptions& options);

}  // namespace loader
