/*
 * Reads the board's name and optional face boxes from TOML, and writes the name back out as a C++
 * literal. A syntax error ends read_settings() at once; after that it goes on past each problem,
 * so one run reports as many as it can, and it returns settings only if the list did not grow.
 * read_box() turns the file's counting from 1 into counting from 0. title_literal() relies on the
 * control characters having been refused here.
 */
#include "tools/board/settings.h"

#include <toml++/toml.h>

#include <algorithm>

#include "tools/board/face_frames.h"

namespace board {
namespace {

// Adds back the 1 that read_box() takes off, so messages count as the file does.
std::string range(const visual::Rect& r) {
  return "columns " + std::to_string(r.x0 + 1) + " to " + std::to_string(r.x1 + 1) + " and rows " +
         std::to_string(r.y0 + 1) + " to " + std::to_string(r.y1 + 1);
}

// A box written [left, top, right, bottom], counted from 1, inside `inside`.
std::optional<visual::Rect> read_box(const toml::node& n, const visual::Rect& inside, const char* what,
                                     const std::string& file, Problems* problems) {
  // Returns nullopt, which converts to the empty optional of read_box(), so reporting and giving
  // up are one statement.
  auto fail = [&](const std::string& text) {
    problems->push_back({file, static_cast<int>(n.source().begin.line), static_cast<int>(n.source().begin.column), text});
    return std::nullopt;
  };
  const toml::array* a = n.as_array();
  int v[4];
  if (a == nullptr || a->size() != 4) return fail(std::string(what) + " is a box of four numbers: [left, top, right, bottom]");
  for (int k = 0; k < 4; ++k) {
    const auto x = (*a)[k].value<int64_t>();
    // value() also converts some other types, such as a float without a fraction, so the node's
    // own type is asked as well.
    if (!x || !(*a)[k].is_integer()) return fail(std::string(what) + " is a box of four whole numbers: [left, top, right, bottom]");
    // Clamped before the cast, so a huge number can't wrap round into a valid one. 136 becomes
    // 135, 0 becomes -1, and anything below 0 becomes -2.
    v[k] = static_cast<int>(std::clamp<int64_t>(*x, -1, 100000)) - 1;
  }
  const visual::Rect r{v[0], v[1], v[2], v[3]};
  // Both ends belong to the box, so left equal to right is allowed and means one column.
  if (r.x0 > r.x1 || r.y0 > r.y1)
    return fail(std::string(what) + ": left comes before right and top before bottom ([left, top, right, bottom])");
  if (r.x0 < inside.x0 || r.x1 > inside.x1 || r.y0 < inside.y0 || r.y1 > inside.y1)
    return fail(std::string(what) + " must lie within " + range(inside) + ", where the show changes the face");
  return r;
}

}  // namespace

std::optional<Settings> read_settings(const std::string& text, const std::string& file, Problems* problems) {
  toml::table t;
  try {
    t = toml::parse(text, file);
  } catch (const toml::parse_error& e) {
    problems->push_back({file, static_cast<int>(e.source().begin.line), static_cast<int>(e.source().begin.column),
                         std::string(e.description())});
    return std::nullopt;
  }
  // Taken after parsing; the list may already hold problems from elsewhere, which must not make
  // these settings fail.
  const size_t before = problems->size();
  for (const auto& [key, node] : t)
    if (key.str() != "name" && key.str() != "eyes" && key.str() != "mouth")
      problems->push_back({file, static_cast<int>(key.source().begin.line), static_cast<int>(key.source().begin.column),
                           "unknown key '" + std::string(key.str()) +
                               "'; board.toml holds only name, eyes and mouth (every other part is a file of its own)"});
  Settings s;
  if (const toml::node* eyes = t.get("eyes")) {
    const toml::array* a = eyes->as_array();
    if (a == nullptr || a->size() != 2) {
      problems->push_back({file, static_cast<int>(eyes->source().begin.line), static_cast<int>(eyes->source().begin.column),
                           "eyes are two boxes, the left eye's and the right one's: [[left, top, right, bottom], [...]]"});
    } else {
      // Both boxes are read before either result is tested, so a mistake in each is reported in
      // the same run. The eyes are set as a pair or not at all.
      auto left = read_box((*a)[0], kEyeInside, "the left eye", file, problems);
      auto right = read_box((*a)[1], kEyeInside, "the right eye", file, problems);
      if (left && right) s.eyes = std::array<visual::Rect, 2>{*left, *right};
    }
  }
  // A missing mouth just leaves the field empty; a bad one leaves it empty too, but adds a problem
  // that fails the whole read.
  if (const toml::node* mouth = t.get("mouth")) s.mouth = read_box(*mouth, kMouthInside, "the mouth", file, problems);
  const toml::node* name = t.get("name");
  if (name == nullptr) {
    problems->push_back({file, 0, 0, "no name; write a line such as: name = \"RUSTBELT BBS\""});
  } else if (!name->is_string()) {
    problems->push_back({file, static_cast<int>(name->source().begin.line),
                         static_cast<int>(name->source().begin.column), "name must be a string in double quotes"});
  } else {
    s.name = name->as_string()->get();
    const int line = static_cast<int>(name->source().begin.line), col = static_cast<int>(name->source().begin.column);
    bool control = false;
    // The unsigned type matters: as signed chars, the bytes of UTF-8 letters would be negative and
    // count as below 0x20.
    for (unsigned char c : s.name) control |= c < 0x20 || c == 0x7F;
    // One message at most, the first that applies. The length is in bytes, so 30 two-byte letters
    // already reach the limit of 60.
    if (s.name.empty())
      problems->push_back({file, line, col, "name is empty"});
    else if (s.name.size() > kMaxNameBytes)
      problems->push_back({file, line, col,
                           "name is " + std::to_string(s.name.size()) + " bytes long; at most " +
                               std::to_string(kMaxNameBytes) + " fit a window title"});
    else if (control)
      problems->push_back({file, line, col, "name holds a control character (a tab or line break)"});
  }
  if (problems->size() != before) return std::nullopt;
  return s;
}

std::string title_literal(const std::string& name) {
  // Only the quote and the backslash are escaped; UTF-8 stays as it is (the
  // name holds no control characters).
  std::string out = "\"";
  for (char c : name + " loader") {
    // The backslash goes in ahead of the character it escapes: A"B gives "A\"B loader" with its
    // outer quotes.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace board
