// board.toml: the board's name, which the window's title shows.
#pragma once

#include <optional>
#include <string>

#include "tools/board/problems.h"

namespace board {

struct Settings {
  std::string name;
};

constexpr size_t kMaxNameBytes = 60;

// Reads the settings from the text of board.toml (named `file` in messages).
std::optional<Settings> read_settings(const std::string& text, const std::string& file, Problems* problems);

// The window title for a name, as a C++ string literal (octal escapes for
// anything but plain printable ASCII).
std::string title_literal(const std::string& name);

}  // namespace board
