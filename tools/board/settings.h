// board.toml: the board's name, which the window's title shows; for a face
// given as one photo, where its eyes and mouth are; the intro's home page;
// and who made each part of the board, under what terms:
//
//   name = "RUSTBELT BBS"
//   eyes = [[136, 87, 161, 98], [178, 87, 203, 98]]   # left, top, right, bottom
//   mouth = [157, 137, 182, 143]                       # columns and rows from 1
//   homepage = "https://rustbelt.example/loader/"
//
//   [credits]
//   music = "1994 Jane Doe"
//   music-licence = "CC-BY-4.0"
//   ...                      (pages, pictures, screens, voice and music)
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "assets/visual/portrait.h"
#include "tools/board/problems.h"

namespace board {

// Who made one part of the board, as a copyright line reads it ("1994 Jane
// Doe"), and the terms it comes under: a licence's short name ("CC-BY-4.0")
// or the terms in words ("used with the author's permission").
struct Credit {
  std::string by, licence;
};

// The parts of a board a credit is given for, in the order the package's
// copyright file and README list them.
constexpr std::string_view kCreditParts[] = {"pages", "pictures", "screens", "voice", "music"};

struct Settings {
  std::string name;
  // Columns and rows from 0, both ends inside.
  std::optional<std::array<visual::Rect, 2>> eyes;
  std::optional<visual::Rect> mouth;
  std::string homepage;                   // empty: none given
  bool has_credits = false;               // board.toml has a [credits] table
  int credits_line = 0;                   // where it starts, from 1
  std::map<std::string, Credit> credits;  // by part; only parts given whole
};

constexpr size_t kMaxNameBytes = 60;
constexpr size_t kMaxHomepageBytes = 400;
constexpr size_t kMaxCreditBytes = 200;  // each name or licence
// What the kit's lines to copy hold in place of a credit, refused as it is.
constexpr const char* kCreditPlaceholder = "YEAR NAME";
constexpr const char* kLicencePlaceholder = "LICENCE";

// Reads the settings from the text of board.toml (named `file` in messages).
std::optional<Settings> read_settings(const std::string& text, const std::string& file, Problems* problems);

// What is wrong with a homepage, or "" when it is a web address the metainfo
// takes: http:// or https://, a host, an optional port and path, every
// character one a URL holds as it is (no space, quote or angle bracket; a %
// followed by two hex digits), and no ? or # (its screenshots are looked for
// under it).
std::string homepage_problem(const std::string& url);

// Whether a licence is written as a short name ("CC-BY-4.0", "GPL-2+") rather
// than in words.
bool is_licence_name(const std::string& licence);

// The window title for a name, "NAME loader", as a C++ string literal: the
// quote and the backslash escaped, UTF-8 kept as it is.
std::string title_literal(const std::string& name);

}  // namespace board
