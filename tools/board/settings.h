// board.toml: the board's name, which the window's title shows, and, for a
// face given as one photo, where its eyes and mouth are:
//
//   name = "RUSTBELT BBS"
//   eyes = [[136, 87, 161, 98], [178, 87, 203, 98]]   # left, top, right, bottom
//   mouth = [157, 137, 182, 143]                       # columns and rows from 1
#pragma once

#include <array>
#include <optional>
#include <string>

#include "assets/visual/portrait.h"
#include "tools/board/problems.h"

namespace board {

struct Settings {
  std::string name;
  // Columns and rows from 0, both ends inside.
  std::optional<std::array<visual::Rect, 2>> eyes;
  std::optional<visual::Rect> mouth;
};

constexpr size_t kMaxNameBytes = 60;

// Reads the settings from the text of board.toml (named `file` in messages).
std::optional<Settings> read_settings(const std::string& text, const std::string& file, Problems* problems);

// The window title for a name, "NAME loader", as a C++ string literal: the
// quote and the backslash escaped, UTF-8 kept as it is.
std::string title_literal(const std::string& name);

}  // namespace board
