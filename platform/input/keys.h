// The PC keyboard: set-1 scan codes and the BIOS words the keys give, looked up
// by the names recordings use (F10, ESC, SHIFT+TAB, ...) or by a printable
// character.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

struct KeyCode {
  uint8_t scan;   // make code
  uint16_t bios;  // scan << 8 | character; character 0 for extended keys
};

// A named key (F1..F12 ESC ENTER TAB SHIFT+TAB UP DOWN LEFT RIGHT SPACE HOME
// END INS DEL BKSP PGUP PGDN, upper case) or one printable character.
std::optional<KeyCode> key_by_name(std::string_view name);
// The name that gives exactly this scan code and BIOS word: a named key's,
// else the character's; none for other codes (Ctrl or Alt with a key, say).
std::optional<std::string> key_name(const KeyCode& code);
// A printable character (32..126) as typed on a US keyboard.
std::optional<KeyCode> key_for_char(char c);
// The character the same key gives with Shift held (c itself when none).
char shifted_char(char c);

}  // namespace pc
