// A key script: the keys a run's keyboard gets and when, written as text
// ("F10@1,ESC@40+3"). The recorder's clock and the page both take one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.h"

namespace pc {

struct ScriptedKey {
  int64_t t_ns;
  KeyEvent event;
};

// A number of seconds from 0 to 1e6 as nanoseconds, rounded to the nearest;
// nullopt for negatives, units or other trailing text, inf and nan.
std::optional<int64_t> parse_seconds(std::string_view text);

// "KEY@SECONDS[+HOLD],...": a make at SECONDS and a break HOLD seconds later
// (0.05 by default). Events come back in time order. On a bad script: nullopt
// and a one-line reason.
std::optional<std::vector<ScriptedKey>> parse_key_script(std::string_view script, std::string* error);

}  // namespace pc
