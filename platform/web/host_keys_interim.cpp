// Interim host-key translation for the page, the same rules as the window's
// key mapping: named keys by position, printable keys by their character with
// Shift and Caps Lock applied. Replaced by the shared table once it is there.
#include "platform/web/host_key.h"

#include <string>

namespace pc {

namespace {
struct NamedUsage {
  int usage;
  const char* name;
  const char* shifted_name;  // with Shift held, or nullptr for the same key
};
constexpr NamedUsage kNamedUsages[] = {
    {41, "ESC", nullptr},    {40, "ENTER", nullptr}, {88, "ENTER", nullptr},  {43, "TAB", "SHIFT+TAB"},
    {42, "BKSP", nullptr},   {82, "UP", nullptr},    {81, "DOWN", nullptr},   {80, "LEFT", nullptr},
    {79, "RIGHT", nullptr},  {74, "HOME", nullptr},  {77, "END", nullptr},    {75, "PGUP", nullptr},
    {78, "PGDN", nullptr},   {73, "INS", nullptr},   {76, "DEL", nullptr},
};
constexpr int kF1 = 58, kF12 = 69;
}  // namespace

std::optional<KeyCode> pc_key_for(const HostKey& k) {
  for (const NamedUsage& n : kNamedUsages)
    if (n.usage == k.usage) return key_by_name(k.shift && n.shifted_name ? n.shifted_name : n.name);
  if (k.usage >= kF1 && k.usage <= kF12) return key_by_name("F" + std::to_string(k.usage - kF1 + 1));
  if (k.ch < 32 || k.ch > 126) return std::nullopt;
  char c = static_cast<char>(k.ch);
  if (c >= 'a' && c <= 'z') {
    if (k.shift != k.caps) c = static_cast<char>(c - 'a' + 'A');
  } else if (k.shift) {
    c = shifted_char(c);
  }
  return key_for_char(c);
}

}  // namespace pc
