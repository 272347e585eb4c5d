// Scan codes and BIOS words of the US PC keyboard.
#include "platform/input/keys.h"

#include <cstring>

namespace pc {

namespace {
// Looks up PC keys in two constant tables, one of named keys and one of character rows in which a
// key's scan code follows from its position. Lookups run both ways, from a name or character to a
// KeyCode and back. Both scan the named keys first and fall back on key_for_char, so a name that
// key_name returns leads key_by_name to the same code.
struct Named {
  const char* name;
  uint8_t scan;
  uint16_t bios;
};

constexpr Named kNamed[] = {
    {"ESC", 0x01, 0x011B},   {"BKSP", 0x0E, 0x0E08},  {"TAB", 0x0F, 0x0F09},   {"SHIFT+TAB", 0x0F, 0x0F00},
    {"ENTER", 0x1C, 0x1C0D}, {"SPACE", 0x39, 0x3920}, {"F1", 0x3B, 0x3B00},    {"F2", 0x3C, 0x3C00},
    {"F3", 0x3D, 0x3D00},    {"F4", 0x3E, 0x3E00},    {"F5", 0x3F, 0x3F00},    {"F6", 0x40, 0x4000},
    {"F7", 0x41, 0x4100},    {"F8", 0x42, 0x4200},    {"F9", 0x43, 0x4300},    {"F10", 0x44, 0x4400},
    {"F11", 0x57, 0x8500},   {"F12", 0x58, 0x8600},   {"HOME", 0x47, 0x4700},  {"UP", 0x48, 0x4800},
    {"PGUP", 0x49, 0x4900},  {"LEFT", 0x4B, 0x4B00},  {"RIGHT", 0x4D, 0x4D00}, {"END", 0x4F, 0x4F00},
    {"DOWN", 0x50, 0x5000},  {"PGDN", 0x51, 0x5100},  {"INS", 0x52, 0x5200},   {"DEL", 0x53, 0x5300},
};

// Unshifted and shifted characters of each row of keys, by scan code.
struct Row {
  // The code of the row's first key; the others count up from it. 'd' is third in the row at 0x1E,
  // so its scan code is 0x20 and its word 0x2064.
  uint8_t first_scan;
  // plain and shifted must match position for position, because shifted_char uses an index from
  // one in the other.
  const char* plain;
  const char* shifted;
};
constexpr Row kRows[] = {
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
};
}  // namespace

std::optional<KeyCode> key_for_char(char c) {
  if (c == ' ') return KeyCode{0x39, 0x3920};
  for (const Row& row : kRows) {
    for (const char* set : {row.plain, row.shifted}) {
      // strchr also finds the terminating NUL, so c is tested to keep '\0' from matching a key.
      if (const char* p = std::strchr(set, c); p && c != '\0') {
        const auto scan = static_cast<uint8_t>(row.first_scan + (p - set));
        return KeyCode{scan, static_cast<uint16_t>(scan << 8 | static_cast<uint8_t>(c))};
      }
    }
  }
  return std::nullopt;
}

char shifted_char(char c) {
  for (const Row& row : kRows)
    if (const char* p = std::strchr(row.plain, c); p && c != '\0') return row.shifted[p - row.plain];
  return c;
}

std::optional<std::string> key_name(const KeyCode& code) {
  for (const Named& k : kNamed)
    if (code.scan == k.scan && code.bios == k.bios) return k.name;
  // The low byte is only a candidate: Ctrl+A's 0x1E01 gives character 1, which no row holds, so it
  // gets no name.
  const char c = static_cast<char>(code.bios & 0xFF);
  if (const auto typed = key_for_char(c);
      typed && c > ' ' && c < 127 && typed->scan == code.scan && typed->bios == code.bios)
    return std::string(1, c);
  return std::nullopt;
}

std::optional<KeyCode> key_by_name(std::string_view name) {
  for (const Named& k : kNamed)
    if (name == k.name) return KeyCode{k.scan, k.bios};
  if (name.size() == 1) return key_for_char(name[0]);
  return std::nullopt;
}

}  // namespace pc
