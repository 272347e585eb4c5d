// The recorder's key script, a run's script and its --shot values: any text
// gives events in time order or a reason, and a run's script written out
// reads again.
#include <string>

#include "platform/input/key_script.h"
#include "tools/record/record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (const auto keys = pc::parse_key_script(text, &error)) {
    for (size_t i = 1; i < keys->size(); ++i)
      if ((*keys)[i].t_ns < (*keys)[i - 1].t_ns) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  // A run's script: what it reads, written out, reads again.
  error.clear();
  if (const auto run = pc::parse_run_script(text, &error)) {
    if (!pc::parse_run_script(pc::format_run_script(*run, {text.substr(0, 40)}), &error)) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  loader::Shot shot;
  error.clear();
  if (!loader::parse_shot(text, &shot, &error) && error.empty()) __builtin_trap();
  return 0;
}
