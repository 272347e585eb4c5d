// A key script: the keys a run's keyboard gets and when, written as text
// ("F10@1,ESC@40+3"). The recorder's clock and the page both take one. A
// run's script also tells the time of day the run began (its clock) and
// where it was saved (its stop); the window writes one for the run it shows,
// so the recorder can make that run again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/pc.h"

namespace pc {

struct ScriptedKey {
  int64_t t_ns;
  KeyEvent event;
};

// Text as a message shows it: control characters and bytes that are no
// UTF-8 as \xNN, so a script or a file name quoted in a message cannot move
// a terminal's cursor, retitle it or hide a NUL. Text it gave back comes
// back unchanged.
std::string printable(std::string_view text);

// A number of seconds from 0 to 1e6 as nanoseconds, rounded to the nearest
// (exactly, for plain decimals); nullopt for anything but decimal digits
// with a point and an exponent or not: blanks, signs, hexadecimal, units or
// other trailing text, inf and nan.
std::optional<int64_t> parse_seconds(std::string_view text);

// Items, separated by commas or line ends:
//   KEY@SECONDS[+HOLD]  a make at SECONDS and a break HOLD seconds later
//                       (0.05 by default); KEY is a name (F10, ESC, ...), one
//                       character, or SS:WWWW, the scan code and the BIOS
//                       word in hex (0000: none), for keys that have no name
//   clock=HH:MM:SS[.F]  the time of day at the run's start (what seeds the
//                       show's random draws); the recorder's is 12:00:00
//   stop=SECONDS        the run was saved there: a recording ends there
// A line that starts with '#' and is not the '#' key's item is a comment;
// empty lines are skipped.
struct RunScript {
  std::vector<ScriptedKey> keys;        // in time order
  std::optional<int64_t> day_start_ns;  // clock=, in ns after midnight
  std::optional<int64_t> stop_ns;       // stop=
};

// On a bad script: nullopt and a one-line reason (with its line number when
// the script has several lines).
std::optional<RunScript> parse_run_script(std::string_view script, std::string* error);

// Keys only (the page's address, a test's): a clock or stop is refused.
// Events come back in time order.
std::optional<std::vector<ScriptedKey>> parse_key_script(std::string_view script, std::string* error);

// The script as text that parses back to the same events, one item a line
// after the comment lines (each given without its '#', line ends made
// blanks): every make with the
// break of the same key that follows it, a make without one held to the
// stop (or to the last event). Keys a name gives exactly are written by it.
std::string format_run_script(const RunScript& script, const std::vector<std::string>& comments);

// The script in a file: a regular file of at most 16 MiB. On failure:
// nullopt and "FILE: reason".
std::optional<RunScript> read_run_script(const std::string& path, std::string* error);

}  // namespace pc
