/*
 * Turns the text of board.toml into a Settings value and reports faults with the line and column
 * they stand at. The TOML parser gives a tree; read_settings looks up its keys and hands boxes,
 * credits and the homepage to helpers that append to one shared problem list. The growth of that
 * list decides the result: a single fault means no settings at all. The homepage, licence and
 * title functions work on plain strings and need no parsed file.
 */
#include "tools/board/settings.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cctype>

#include "tools/board/face_frames.h"

namespace board {
namespace {

// Adds 1 to each side, undoing the shift read_box makes, so messages speak in the numbers the file
// uses.
std::string range(const visual::Rect& r) {
  return "columns " + std::to_string(r.x0 + 1) + " to " + std::to_string(r.x1 + 1) + " and rows " +
         std::to_string(r.y0 + 1) + " to " + std::to_string(r.y1 + 1);
}

// A box written [left, top, right, bottom], counted from 1, inside `inside`.
std::optional<visual::Rect> read_box(const toml::node& n, const visual::Rect& inside, const char* what,
                                     const std::string& file, Problems* problems) {
  auto fail = [&](const std::string& text) {
    problems->push_back(
        {file, static_cast<int>(n.source().begin.line), static_cast<int>(n.source().begin.column), text});
    return std::nullopt;
  };
  const toml::array* a = n.as_array();
  int v[4];
  if (a == nullptr || a->size() != 4)
    return fail(std::string(what) + " is a box of four numbers: [left, top, right, bottom]");
  for (int k = 0; k < 4; ++k) {
    const auto x = (*a)[k].value<int64_t>();
    // value() also takes a float without a fraction, such as 136.0, so is_integer is asked as
    // well.
    if (!x || !(*a)[k].is_integer())
      return fail(std::string(what) + " is a box of four whole numbers: [left, top, right, bottom]");
    // Clamped while still 64 bits wide, so a huge number cannot wrap into a plausible one when
    // narrowed to int. Then the shift to counting from 0: 136 becomes 135, and 5000000000 becomes
    // 99999.
    v[k] = static_cast<int>(std::clamp<int64_t>(*x, -1, 100000)) - 1;
  }
  const visual::Rect r{v[0], v[1], v[2], v[3]};
  // Equal sides pass, as both ends belong to the box: left 5 and right 5 is one column.
  if (r.x0 > r.x1 || r.y0 > r.y1)
    return fail(std::string(what) + ": left comes before right and top before bottom ([left, top, right, bottom])");
  if (r.x0 < inside.x0 || r.x1 > inside.x1 || r.y0 < inside.y0 || r.y1 > inside.y1)
    return fail(std::string(what) + " must lie within " + range(inside) + ", where the show changes the face");
  return r;
}

Problem at(const std::string& file, const toml::source_region& where, std::string text) {
  return {file, static_cast<int>(where.begin.line), static_cast<int>(where.begin.column), std::move(text)};
}

// Reads bytes as unsigned: as a negative char, a UTF-8 byte from 0x80 up would count as below 0x20
// and accented names would be refused.
bool has_control(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// Strips spaces only, so a tab at either end stays for has_control to report. A string of nothing
// but spaces gives "".
std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

constexpr const char* kCreditExample = "music = \"1994 Jane Doe\", music-licence = \"CC-BY-4.0\"";

// [credits]: PART = "who" and PART-licence = "terms" for the parts of
// kCreditParts; a part is kept only when both are given.
void read_credits(const toml::node& n, const std::string& file, Settings* s, Problems* problems) {
  const toml::table* t = n.as_table();
  if (t == nullptr) {
    problems->push_back(at(
        file, n.source(),
        std::string("credits is a table: write [credits] on a line of its own, then lines such as ") + kCreditExample));
    return;
  }
  s->has_credits = true;
  s->credits_line = static_cast<int>(n.source().begin.line);
  struct Given {
    std::optional<std::string> by, licence;
    toml::source_region by_at, licence_at;
  };
  // The halves of a credit are separate keys, so they are gathered here first; whether one lacks
  // the other is known only after the whole table is read.
  std::map<std::string, Given> given;
  for (const auto& [key, value] : *t) {
    const std::string k(key.str());
    const bool licence = k.ends_with("-licence");
    // The suffix is 8 characters long: music-licence, 13 characters, leaves music. A key ending in
    // -license is not cut, so it fails the lookup below and gets the spelling hint.
    const std::string part = licence ? k.substr(0, k.size() - 8) : k;
    if (std::find(std::begin(kCreditParts), std::end(kCreditParts), part) == std::end(kCreditParts)) {
      std::string text = "unknown credit '" + k + "'";
      if (k.ends_with("-license")) text += "; write " + k.substr(0, k.size() - 8) + "-licence, with a c";
      else if (k == "name" || k == "eyes" || k == "mouth" || k == "homepage")
        text += "; " + k + " belongs above [credits], since every line under it is a credit";
      else
        text += std::string("; [credits] holds pages, pictures, screens, voice and music, each with its -licence (") +
                kCreditExample + ")";
      problems->push_back(at(file, key.source(), text));
      continue;
    }
    if (!value.is_string()) {
      problems->push_back(at(file, value.source(), k + " must be a string in double quotes"));
      continue;
    }
    const std::string v = trimmed(value.as_string()->get());
    if (v.empty()) problems->push_back(at(file, value.source(), k + " is empty"));
    else if (has_control(v))
      problems->push_back(at(file, value.source(), k + " holds a control character (a tab or line break)"));
    else if (v == kCreditPlaceholder || v == kLicencePlaceholder)
      problems->push_back(
          at(file, value.source(),
             k + " still holds the placeholder " + v + ": write " +
                 (licence ? "its terms (a licence's short name, such as CC-BY-4.0, or the terms in words)"
                          : "the year and who made it (\"1994 Jane Doe\")")));
    else if (v.size() > kMaxCreditBytes)
      problems->push_back(at(
          file, value.source(),
          k + " is " + std::to_string(v.size()) + " bytes long; at most " + std::to_string(kMaxCreditBytes) + " fit"));
    // A string that failed a check above is stored all the same, or the loop below would also
    // complain that its half is missing. It does not leave read_settings, which returns nothing
    // once a problem was added.
    Given& g = given[part];
    (licence ? g.licence : g.by) = v;
    (licence ? g.licence_at : g.by_at) = value.source();
  }
  // A lone half is reported at the position of the half that is there.
  for (const auto& [part, g] : given) {
    if (g.by && !g.licence)
      problems->push_back(
          at(file, g.by_at,
             part + " is given without its terms: add " + part +
                 "-licence = \"...\" (a licence's short name, such as CC-BY-4.0, or the terms in words)"));
    else if (g.licence && !g.by)
      problems->push_back(
          at(file, g.licence_at, part + "-licence is given without who made it: add " + part + " = \"YEAR NAME\""));
    else if (g.by && g.licence) s->credits[part] = {*g.by, *g.licence};
  }
}

void read_homepage(const toml::node& n, const std::string& file, Settings* s, Problems* problems) {
  if (!n.is_string()) {
    problems->push_back(
        at(file, n.source(),
           "homepage must be a string in double quotes: homepage = \"https://rustbelt.example/loader/\""));
    return;
  }
  const std::string url = n.as_string()->get();
  if (const std::string problem = homepage_problem(url); !problem.empty())
    problems->push_back(at(file, n.source(), problem));
  else s->homepage = url;
}

}  // namespace

std::string homepage_problem(const std::string& url) {
  const std::string example = " (homepage = \"https://rustbelt.example/loader/\")";
  if (url.size() > kMaxHomepageBytes)
    return "the homepage is " + std::to_string(url.size()) + " bytes long; at most " +
           std::to_string(kMaxHomepageBytes) + " are taken";
  size_t i;
  if (url.starts_with("https://")) i = 8;
  else if (url.starts_with("http://")) i = 7;
  else return "the homepage is a web address that starts with https:// or http://" + example;
  const size_t host = i;
  while (i < url.size() && (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '.' || url[i] == '-')) ++i;
  if (i == host) return "the homepage names no host after " + url.substr(0, host) + example;
  if (i < url.size() && url[i] == ':') {
    const size_t port = ++i;
    while (i < url.size() && std::isdigit(static_cast<unsigned char>(url[i]))) ++i;
    if (i == port || i - port > 5) return "the homepage's port, after the host's ':', is a number" + example;
  }
  if (i < url.size() && url[i] != '/')
    return "the homepage's host ends at a '/', a ':' and its port, or the end" + example;
  // Punctuation taken as it is, besides letters and digits. The single quote is left out and falls
  // to the last message below, which says to write it %27.
  static const std::string kept = "-._~!$&()*+,;=:@/";
  for (; i < url.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    if (std::isalnum(c) || kept.find(static_cast<char>(c)) != std::string::npos) continue;
    const std::string where = " (character " + std::to_string(i + 1) + ")";
    if (c == '%') {
      // A % with fewer than two characters after it fails the length test. The step of 2 and the
      // loop's own ++i pass the three characters of %20 together.
      if (i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
        i += 2;
        continue;
      }
      return "the homepage has a % not followed by two hex digits" + where + "; write a % itself as %25";
    }
    if (c == '?' || c == '#')
      return std::string("the homepage holds a '") + static_cast<char>(c) + "'" + where +
             "; give the folder the intro's page lies in, under which its screenshots lie too (screenshots/show.png)";
    if (c == ' ') return "the homepage holds a space" + where + "; write it %20";
    if (c >= 0x80)
      return "the homepage holds a character outside ASCII" + where +
             "; write it as a browser copies the address, with %XX for each byte";
    if (c < 0x20 || c == 0x7F) return "the homepage holds a control character" + where;
    // What is left here is printable ASCII that is not kept, such as '<': 0x3C splits into 3 and
    // 12, which gives %3C.
    return std::string("the homepage cannot hold '") + static_cast<char>(c) + "'" + where + "; write it %" +
           "0123456789ABCDEF"[c >> 4] + "0123456789ABCDEF"[c & 15];
  }
  return "";
}

bool is_licence_name(const std::string& licence) {
  // At least one letter is needed, so "2.0" and an empty string are no names; in words such as
  // "used with permission" the space already ends the test.
  bool letter = false;
  for (unsigned char c : licence) {
    if (!std::isalnum(c) && c != '.' && c != '+' && c != '-') return false;
    letter |= std::isalpha(c) != 0;
  }
  return letter;
}

std::optional<Settings> read_settings(const std::string& text, const std::string& file, Problems* problems) {
  toml::table t;
  try {
    t = toml::parse(text, file);
  } catch (const toml::parse_error& e) {
    problems->push_back({file, static_cast<int>(e.source().begin.line), static_cast<int>(e.source().begin.column),
                         std::string(e.description())});
    return std::nullopt;
  }
  // The list may already hold problems of other files, so its growth is compared at the end, not
  // whether it is empty.
  const size_t before = problems->size();
  for (const auto& [key, node] : t)
    if (key.str() != "name" && key.str() != "eyes" && key.str() != "mouth" && key.str() != "homepage" &&
        key.str() != "credits")
      problems->push_back({file, static_cast<int>(key.source().begin.line), static_cast<int>(key.source().begin.column),
                           "unknown key '" + std::string(key.str()) +
                               "'; board.toml holds only name, eyes, mouth, homepage and [credits] (every other part "
                               "is a file of its own)"});
  Settings s;
  if (const toml::node* homepage = t.get("homepage")) read_homepage(*homepage, file, &s, problems);
  if (const toml::node* credits = t.get("credits")) read_credits(*credits, file, &s, problems);
  if (const toml::node* eyes = t.get("eyes")) {
    const toml::array* a = eyes->as_array();
    if (a == nullptr || a->size() != 2) {
      problems->push_back(
          {file, static_cast<int>(eyes->source().begin.line), static_cast<int>(eyes->source().begin.column),
           "eyes are two boxes, the left eye's and the right one's: [[left, top, right, bottom], [...]]"});
    } else {
      // Both boxes are read before either is tested, so faults in both eyes are reported together;
      // the pair is set only when both hold.
      auto left = read_box((*a)[0], kEyeInside, "the left eye", file, problems);
      auto right = read_box((*a)[1], kEyeInside, "the right eye", file, problems);
      if (left && right) s.eyes = std::array<visual::Rect, 2>{*left, *right};
    }
  }
  if (const toml::node* mouth = t.get("mouth")) s.mouth = read_box(*mouth, kMouthInside, "the mouth", file, problems);
  const toml::node* name = t.get("name");
  // A missing name is a problem, while the other keys may be left out. With no node to point at,
  // line and column are 0.
  if (name == nullptr) {
    problems->push_back({file, 0, 0, "no name; write a line such as: name = \"RUSTBELT BBS\""});
  } else if (!name->is_string()) {
    problems->push_back({file, static_cast<int>(name->source().begin.line),
                         static_cast<int>(name->source().begin.column), "name must be a string in double quotes"});
  } else {
    s.name = name->as_string()->get();
    const int line = static_cast<int>(name->source().begin.line), col = static_cast<int>(name->source().begin.column);
    bool control = false;
    for (unsigned char c : s.name) control |= c < 0x20 || c == 0x7F;
    if (s.name.empty()) problems->push_back({file, line, col, "name is empty"});
    else if (s.name.size() > kMaxNameBytes)
      problems->push_back({file, line, col,
                           "name is " + std::to_string(s.name.size()) + " bytes long; at most " +
                               std::to_string(kMaxNameBytes) + " fit a window title"});
    else if (control) problems->push_back({file, line, col, "name holds a control character (a tab or line break)"});
  }
  if (problems->size() != before) return std::nullopt;
  return s;
}

// Gives source text with its own quotes: the name A"B becomes "A\"B loader".
std::string title_literal(const std::string& name) {
  // Only the quote and the backslash are escaped; UTF-8 stays as it is (the
  // name holds no control characters).
  std::string out = "\"";
  // Going byte by byte is enough for UTF-8: the bytes of a longer character are all 0x80 or above,
  // so none can be mistaken for a quote or backslash.
  for (char c : name + " loader") {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace board
