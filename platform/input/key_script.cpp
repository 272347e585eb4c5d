// Reading and writing key scripts: key names from the keyboard's table,
// times in seconds.
#include "platform/input/key_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/utf8.h"
#include "platform/input/keys.h"

namespace pc {

namespace {

// Turns key script text into timed make and break events, and such events back into text.
// read_run_script loads a file and passes its text to parse_run_script, which splits it into
// lines; parse_line splits a line into items, and parse_item adds each to one shared RunScript.
// Events are appended in script order and sorted only once the whole script has parsed.
// format_run_script goes the other way and relies on that time order to pair each make with its
// break. Times are whole nanoseconds throughout.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Digits after a decimal point as nanoseconds, rounded to the nearest.
int64_t fraction_ns(std::string_view digits) {
  int64_t ns = 0;
  // Nine rounds whatever the length, so short fractions are padded with zeros: "5" gives
  // 500000000. The tenth digit rounds, so ten nines give a full 1000000000 and callers must allow
  // for that carry.
  for (size_t i = 0; i < 9; ++i) ns = ns * 10 + (i < digits.size() ? digits[i] - '0' : 0);
  return ns + (digits.size() > 9 && digits[9] >= '5' ? 1 : 0);
}

// "HH:MM:SS" or "HH:MM:SS.F..." as ns after midnight.
std::optional<int64_t> parse_clock(std::string_view s) {
  const std::string_view whole = s.substr(0, std::min(s.size(), size_t{8}));
  // The length test comes first because the indexing and the substr calls below need all eight
  // characters.
  if (whole.size() != 8 || whole[2] != ':' || whole[5] != ':') return std::nullopt;
  const std::string_view hh = whole.substr(0, 2), mm = whole.substr(3, 2), ss = whole.substr(6, 2);
  if (!all_digits(hh) || !all_digits(mm) || !all_digits(ss)) return std::nullopt;
  const int h = (hh[0] - '0') * 10 + hh[1] - '0', m = (mm[0] - '0') * 10 + mm[1] - '0',
            sec = (ss[0] - '0') * 10 + ss[1] - '0';
  if (h > 23 || m > 59 || sec > 59) return std::nullopt;
  int64_t ns = 0;
  if (s.size() > 8) {
    if (s[8] != '.' || !all_digits(s.substr(9))) return std::nullopt;
    // Without the cap, 23:59:59.9999999999 would round up to 24:00:00, past the end of the day.
    ns = std::min(fraction_ns(s.substr(9)), kNsPerSecond - 1);
  }
  return (int64_t{h} * 3600 + m * 60 + sec) * kNsPerSecond + ns;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "SS:WWWW": a make code and the BIOS word it queues.
std::optional<KeyCode> raw_key(std::string_view s) {
  // Seven characters less the colon leave exactly the six digits that v holds.
  if (s.size() != 7 || s[2] != ':') return std::nullopt;
  unsigned v[6];
  for (size_t i = 0, j = 0; i < s.size(); ++i) {
    if (i == 2) continue;
    const int d = hex_digit(s[i]);
    if (d < 0) return std::nullopt;
    v[j++] = static_cast<unsigned>(d);
  }
  const auto scan = static_cast<uint8_t>(v[0] << 4 | v[1]);
  // In set 1 the top bit marks a break code, so a make code lies in 0x01 to 0x7F. "3B:3B00" passes
  // and is F1.
  if (scan == 0 || scan >= 0x80) return std::nullopt;
  return KeyCode{scan, static_cast<uint16_t>(v[2] << 12 | v[3] << 8 | v[4] << 4 | v[5])};
}

std::string seconds_text(int64_t ns) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lld.%09lld", static_cast<long long>(ns / kNsPerSecond),
                static_cast<long long>(ns % kNsPerSecond));
  // Trimming stops at the decimal point, so zeros of the whole part survive: 10.000000000 becomes
  // "10." and then "10", and 1.500000000 becomes "1.5".
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// A name is used only if key_name finds one for both the scan code and the word. Anything else
// takes the seven-character form that raw_key reads back.
std::string key_text(const KeyCode& code) {
  if (const auto name = key_name(code)) return *name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02X:%04X", code.scan, code.bios);
  return buf;
}

// One item of a line into *out; false with a reason.
bool parse_item(std::string_view item, RunScript* out, std::string* error) {
  for (const std::string_view setting : {"clock=", "stop="}) {
    if (!item.starts_with(setting)) continue;
    const std::string_view value = item.substr(setting.size());
    const bool clock = setting == "clock=";
    // Each setting may be given once per script, not once per line, since out is shared by all
    // lines.
    if (clock ? out->day_start_ns.has_value() : out->stop_ns.has_value()) {
      *error = "key script gives " + std::string(setting.substr(0, setting.size() - 1)) + "= twice";
      return false;
    }
    const auto v = clock ? parse_clock(value) : parse_seconds(value);
    if (!v) {
      *error = clock ? "bad time of day in '" + printable(item) + "' (HH:MM:SS[.FRACTION])"
                     : "bad time in '" + printable(item) + "'";
      return false;
    }
    (clock ? out->day_start_ns : out->stop_ns) = v;
    return true;
  }
  // Searching from the right lets '@' itself be the key: "@@1" splits into the name "@" and the
  // time "1".
  const size_t at = item.rfind('@');
  if (at == std::string_view::npos || at == 0) {
    *error = "key script item '" + printable(item) + "' is not KEY@SECONDS[+HOLD]";
    return false;
  }
  const std::string_view name = item.substr(0, at);
  std::string_view when = item.substr(at + 1), hold = "0.05";
  // Only the part after the '@' is searched, so the '+' key in "+@1" is not taken for a hold.
  if (const size_t plus = when.find('+'); plus != std::string_view::npos) {
    hold = when.substr(plus + 1);
    when = when.substr(0, plus);
  }
  auto key = key_by_name(name);
  if (!key) key = raw_key(name);
  const auto t = parse_seconds(when);
  const auto h = parse_seconds(hold);
  if (!key) {
    *error = "unknown key '" + printable(name) + "' in key script";
    return false;
  }
  if (!t || !h) {
    *error = "bad time in key script item '" + printable(item) + "'";
    return false;
  }
  // ESC@40+3 gives a make at 40 s with the BIOS word and a break at 43 s with none. The break may
  // fall after the next item's make, so the list is out of order until parse_run_script sorts it.
  out->keys.push_back({*t, KeyEvent{key->scan, true, key->bios}});
  out->keys.push_back({*t + *h, KeyEvent{key->scan, false, 0}});
  return true;
}

// The items of one line, separated by commas.
bool parse_line(std::string_view line, RunScript* out, std::string* error) {
  size_t start = 0;
  for (;;) {
    // In ",@1,ESC@2" the first comma is a key, so the search starts again after it and the items
    // are ",@1" and "ESC@2".
    size_t comma = line.find(',', start);
    // A lone "," key: the item "," followed by "@".
    if (comma == start && start + 1 < line.size() && line[start + 1] == '@') comma = line.find(',', start + 1);
    const std::string_view item = line.substr(start, comma == std::string_view::npos ? line.npos : comma - start);
    // A trailing or doubled comma yields an empty item, which parse_item refuses for want of an
    // '@'.
    if (!parse_item(item, out, error)) return false;
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

}  // namespace

namespace {
// A number as seconds are written: digits with a decimal point or not, an
// exponent after them or not ("12", "0.5", ".5", "2.", "1e3"); no blanks,
// sign, hexadecimal or words.
bool decimal_number(std::string_view s) {
  size_t i = 0, digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') ++i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  // Digits on both sides of the point count together, so ".5" and "2." pass but "." alone does
  // not.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    // An exponent mark needs at least one digit after it: "1e" and "1e+" are refused.
    if (i == start) return false;
  }
  return i == s.size();
}
}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  auto escape = [&out](unsigned char c) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    out += hex;
  };
  // Each round consumes either one byte or one whole UTF-8 character. The backslash is printable
  // and stays as it is, which is why escaping a second time changes nothing.
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A whole UTF-8 sequence of a character past the C1 controls stays.
    if (const auto ch = host::utf8_char_at(text, i); ch && ch->code >= 0xA0) {
      out.append(text.substr(i, ch->bytes));
      i += ch->bytes;
      continue;
    }
    escape(c);
    ++i;
  }
  return out;
}

std::optional<int64_t> parse_seconds(std::string_view s) {
  if (!decimal_number(s)) return std::nullopt;
  // Plain decimals exactly, to the nanosecond, whatever their size.
  const size_t dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  // Both parts must hold digits here, so "2." and ".5" go on to strtod along with the exponent
  // forms.
  if (all_digits(whole) && (dot == std::string_view::npos || all_digits(s.substr(dot + 1)))) {
    // Seven digits keep the multiplication by a billion far inside int64_t; the exact upper limit
    // is tested after the fraction is added.
    if (whole.size() > 7) return std::nullopt;
    const int64_t seconds = std::atoll(std::string(whole).c_str());
    const int64_t ns = seconds * kNsPerSecond + (dot == std::string_view::npos ? 0 : fraction_ns(s.substr(dot + 1)));
    if (ns > 1'000'000 * kNsPerSecond) return std::nullopt;
    return ns;
  }
  const std::string text(s);
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // An exponent too large for a double comes back as infinity and is refused here, before llround
  // could be given it.
  if (end != text.c_str() + text.size() || !std::isfinite(v) || v < 0 || v > 1e6) return std::nullopt;
  return static_cast<int64_t>(std::llround(v * kNsPerSecond));
}

std::optional<RunScript> parse_run_script(std::string_view script, std::string* error) {
  RunScript out;
  std::string why;
  const bool lines = script.find('\n') != std::string_view::npos;
  size_t start = 0;
  // The bound includes script.size(), so an empty script and the text after a final line end each
  // get a round; start then moves past the end and the loop stops.
  for (int number = 1; start <= script.size(); ++number) {
    const size_t end = std::min(script.find('\n', start), script.size());
    std::string_view line = script.substr(start, end - start);
    start = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() && (lines || script.empty())) continue;
    // "#@5" presses the '#' key at 5 s, while "# @5" is a comment.
    if (line.starts_with('#') && !line.starts_with("#@")) continue;
    if (!parse_line(line, &out, &why)) {
      if (error) *error = lines ? "line " + std::to_string(number) + ": " + why : why;
      return std::nullopt;
    }
  }
  // The sort must be stable: with a hold of 0 the make and break share a time, and the make has to
  // stay first.
  std::stable_sort(out.keys.begin(), out.keys.end(), [](const auto& a, const auto& b) { return a.t_ns < b.t_ns; });
  return out;
}

std::optional<std::vector<ScriptedKey>> parse_key_script(std::string_view script, std::string* error) {
  auto run = parse_run_script(script, error);
  if (!run) return std::nullopt;
  if (run->day_start_ns || run->stop_ns) {
    if (error) *error = "clock= and stop= are not taken here, only keys";
    return std::nullopt;
  }
  return std::move(run->keys);
}

std::string format_run_script(const RunScript& script, const std::vector<std::string>& comments) {
  std::string out;
  for (std::string c : comments) {
    // A line end left inside a comment would make the rest of it parse as key items.
    std::replace_if(
        c.begin(), c.end(), [](char ch) { return ch == '\n' || ch == '\r'; }, ' ');
    // The blank after '#' also keeps a comment that begins with '@' from reading as the '#' key's
    // item.
    out += c.empty() ? "#" : "# ";
    out.append(c).append("\n");
  }
  if (script.day_start_ns) {
    const int64_t t = *script.day_start_ns, s = t / kNsPerSecond;
    char buf[40];
    std::snprintf(buf, sizeof buf, "clock=%02lld:%02lld:%02lld.%09lld\n", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60),
                  static_cast<long long>(t % kNsPerSecond));
    out += buf;
  }
  const std::vector<ScriptedKey>& keys = script.keys;
  const int64_t last = keys.empty() ? 0 : keys.back().t_ns;
  // Never earlier than the last event, so a key without a break cannot get a negative hold even if
  // the stop comes before it.
  const int64_t held_to = std::max(script.stop_ns.value_or(last), last);
  std::vector<bool> used(keys.size(), false);
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!keys[i].event.make) continue;
    // Its break: the next of the same key before it goes down again.
    int64_t up = held_to;
    for (size_t j = i + 1; j < keys.size(); ++j) {
      if (keys[j].event.scan != keys[i].event.scan) continue;
      // The key goes down again with no break between, so this make keeps held_to as its end.
      if (keys[j].event.make) break;
      if (!used[j]) {
        used[j] = true;
        up = keys[j].t_ns;
        break;
      }
    }
    // No hold is longer than a script can say.
    const int64_t hold = std::min(up - keys[i].t_ns, int64_t{1'000'000} * kNsPerSecond);
    out += key_text(KeyCode{keys[i].event.scan, keys[i].event.bios}) + "@" + seconds_text(keys[i].t_ns) + "+" +
           seconds_text(hold) + "\n";
  }
  if (script.stop_ns) out += "stop=" + seconds_text(*script.stop_ns) + "\n";
  return out;
}

std::optional<RunScript> read_run_script(const std::string& path, std::string* error) {
  const auto fail = [&](const std::string& why) -> std::optional<RunScript> {
    if (error) *error = printable(path) + ": " + why;
    return std::nullopt;
  };
  // Not blocking on a FIFO: only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st {};
  std::string text;
  std::string why;
  if (::fstat(fd, &st) != 0) why = std::strerror(errno);
  else if (!S_ISREG(st.st_mode)) why = "not a regular file";
  else if (st.st_size > 16 * 1024 * 1024) why = "larger than a key script can be (16 MiB)";
  // The size is checked again while reading, because the file can grow after fstat. Errors are
  // kept as text in why, since close may change errno.
  for (char buf[65536]; why.empty();) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) why = std::strerror(errno);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > 16 * 1024 * 1024) why = "larger than a key script can be (16 MiB)";
  }
  ::close(fd);
  if (!why.empty()) return fail(why);
  auto script = parse_run_script(text, &why);
  if (!script) return fail(why);
  return script;
}

}  // namespace pc
