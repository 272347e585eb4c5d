// Reading a key script: key names from the keyboard's table, times in
// seconds.
#include "platform/key_script.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/keys.h"

namespace pc {

std::optional<int64_t> parse_seconds(std::string_view s) {
  if (s.empty()) return std::nullopt;
  // strtod needs a terminating NUL, and the view may be a slice from the middle of a script.
  const std::string text(s);
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // Stopping short of the end means trailing text, so "3s" fails. The upper bound also keeps the
  // product below within int64_t.
  if (end != text.c_str() + text.size() || !std::isfinite(v) || v < 0 || v > 1e6) return std::nullopt;
  return static_cast<int64_t>(std::llround(v * kNsPerSecond));
}

std::optional<std::vector<ScriptedKey>> parse_key_script(std::string_view script, std::string* error) {
  std::vector<ScriptedKey> out;
  size_t start = 0;
  // An empty script gives an empty list, not an error. Letting start reach size() makes a trailing
  // comma yield an empty item, which is rejected below.
  while (start <= script.size() && !script.empty()) {
    size_t comma = script.find(',', start);
    // A lone "," key: the item "," followed by "@".
    if (comma == start && start + 1 < script.size() && script[start + 1] == '@') comma = script.find(',', start + 1);
    const std::string_view item = script.substr(start, comma == std::string_view::npos ? script.npos : comma - start);
    // The last '@' separates, so "@@2" is the key "@" at 2 seconds.
    const size_t at = item.rfind('@');
    if (at == std::string_view::npos || at == 0) {
      if (error) *error = "key script item '" + std::string(item) + "' is not KEY@SECONDS[+HOLD]";
      return std::nullopt;
    }
    const std::string_view name = item.substr(0, at);
    std::string_view when = item.substr(at + 1), hold = "0.05";
    if (const size_t plus = when.find('+'); plus != std::string_view::npos) {
      hold = when.substr(plus + 1);
      when = when.substr(0, plus);
    }
    const auto key = key_by_name(name);
    const auto t = parse_seconds(when);
    const auto h = parse_seconds(hold);
    if (!key) {
      if (error) *error = "unknown key '" + std::string(name) + "' in key script";
      return std::nullopt;
    }
    if (!t || !h) {
      if (error) *error = "bad time in key script item '" + std::string(item) + "'";
      return std::nullopt;
    }
    out.push_back({*t, KeyEvent{key->scan, true, key->bios}});
    // HOLD counts from the make: "ESC@40+3" releases at 43 s. A break carries no BIOS word.
    out.push_back({*t + *h, KeyEvent{key->scan, false, 0}});
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // Holds may overlap later items, hence the sort. Stability keeps a make ahead of its own break
  // when HOLD is 0.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.t_ns < b.t_ns; });
  return out;
}

}  // namespace pc
