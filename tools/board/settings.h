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

// The window title for a name, "NAME loader", as a C++ string literal: the
// quote and the backslash escaped, UTF-8 kept as it is.
std::string title_literal(const std::string& name);

// The same title as HTML text: & < > " and ' written as entities, everything
// else as it is. The page build puts it into the page as it stands.
std::string title_html(const std::string& name);

}  // namespace board
