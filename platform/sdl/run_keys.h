// Window backend: the run saved as a key script (loader-run-NNN.keys), the
// keys as the program's clock took them and the time of day the run began,
// for loader-record --keys-file to make the same run again.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/input/key_script.h"

namespace pc {

// Saves the run among the saved files (see saved_files.h) and names the file
// on stderr, or says why it could not. stop: where a run that goes on, or
// was cut short, was saved; none for a run the program ended itself.
void save_run_keys(const std::vector<ScriptedKey>& keys, int64_t day_start_ns, std::optional<int64_t> stop_ns);

}  // namespace pc
