// The recorder's options checked before a run, and what the run takes from
// them: the key script, the end, the program file, the video's settings.
// Outputs that would overwrite each other are refused here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/key_script.h"
#include "tools/record/record.h"
#include "tools/record/scenes.h"
#include "tools/record/video/video_file.h"

namespace loader {

struct Plan {
  std::vector<pc::ScriptedKey> keys;
  std::optional<int64_t> day_start_ns;  // the time of day the run began, when the script says
  int64_t end_ns = 0;
  bool end_saved = false;     // end_ns is the key file's stop=, where the run was saved
  ScriptSource source;        // the key script as given, for advice in its own syntax
  bool stdout_taken = false;  // an output goes to standard output: the program's lines go to stderr
  std::string program;
  video::VideoSettings video;
};

// Checks the options (some standard-output names become "-") into *plan;
// false after one line on stderr.
bool check_options(RecordOptions& o, Plan* plan);

// The cores this process may run on (taskset, a container's CPU set), not
// all the machine has.
unsigned usable_cores();

}  // namespace loader
