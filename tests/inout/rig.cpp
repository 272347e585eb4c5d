/*
 * Turns a line of key names into timed key events, feeds them to a headless machine and takes a
 * picture of the screen just before each key arrives. Pictures are matched to keys by arrival
 * time, which ties the key list, the recorded times and the span callback together. The
 * constructor also resets the form unit, so a test sets up its fields afterwards.
 */
#include "tests/inout/rig.h"

#include <cctype>
#include <sstream>
#include <stdexcept>

#include "inout/inout.h"
#include "platform/input/keys.h"

namespace inout_test {

namespace {
std::vector<pc::ScriptedKey> script(std::string_view keys) {
  std::vector<pc::ScriptedKey> out;
  std::istringstream in{std::string(keys)};
  std::string name;
  int64_t t = 0;
  while (in >> name) {
    const auto key = pc::key_by_name(name);
    if (!key) throw std::invalid_argument("unknown key " + name);
    t += pc::kNsPerSecond;
    out.push_back({t, pc::KeyEvent{key->scan, true, key->bios}});
  }
  return out;
}
}  // namespace

// Keys arrive at 1 s, 2 s and so on. For three keys the last argument is 4 s and 1 ns, which lies
// past the last arrival.
Rig::Rig(std::string_view keys)
    : backend_(m, script(keys), static_cast<int64_t>(script(keys).size() + 1) * pc::kNsPerSecond + 1), bind_(m) {
  for (const auto& k : script(keys)) key_times_.push_back(k.t_ns);
  m.backend = &backend_;
  // Only the wait that ends with a key's arrival counts; other spans (delays)
  // are not waits for a key.
  backend_.on_span = [this](int64_t, int64_t to) {
    // The number of pictures so far is also the index of the awaited key, so each key gets at most
    // one.
    if (seen.size() >= key_times_.size() || to != key_times_[seen.size()]) return;
    seen.push_back(Seen{m.text, m.cursor_col + 1, m.cursor_row + 1, m.cursor_top, m.cursor_bottom});
    if (on_wait) on_wait();
  };
  inout::reset_unit();
}

void Rig::fill_mark() {
  for (size_t i = 0; i < m.text.size(); i += 2) {
    m.text[i] = kMarkChar;
    m.text[i + 1] = kMarkAttr;
  }
}

std::string Rig::chars_of(const std::array<uint8_t, pc::kTextBufferBytes>& t, int col, int row, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>(t[cell(col, row) + 2 * i]);
  return s;
}

std::string code_name(int16_t code) {
  switch (code) {
    case 27: return "ESC";
    case inout::tHAUT: return "Up";
    case inout::tBAS: return "Down";
    case inout::tF10: return "F10";
    case inout::tDELETE: return "Delete";
  }
  // Codes without a name stay readable as numbers.
  return std::to_string(code);
}

std::string case_name(std::string_view words) {
  std::string name;
  bool gap = false;
  for (const char c : words) {
    if (c == '\'') continue;  // "code's" gives "codes"
    if (std::isalnum(static_cast<unsigned char>(c))) {
      if (gap && !name.empty()) name += '_';
      name += c;
      gap = false;
    } else {
      gap = true;
    }
  }
  return name;
}

}  // namespace inout_test
