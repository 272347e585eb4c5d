#include "tools/board/settings.h"

#include <toml++/toml.h>


namespace board {

std::optional<Settings> read_settings(const std::string& text, const std::string& file, Problems* problems) {
  toml::table t;
  try {
    t = toml::parse(text, file);
  } catch (const toml::parse_error& e) {
    problems->push_back({file, static_cast<int>(e.source().begin.line), static_cast<int>(e.source().begin.column),
                         std::string(e.description())});
    return std::nullopt;
  }
  const size_t before = problems->size();
  for (const auto& [key, node] : t)
    if (key.str() != "name")
      problems->push_back({file, static_cast<int>(key.source().begin.line), static_cast<int>(key.source().begin.column),
                           "unknown key '" + std::string(key.str()) +
                               "'; board.toml holds only name (every other part is a file of its own)"});
  Settings s;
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
    for (unsigned char c : s.name) control |= c < 0x20 || c == 0x7F;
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
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string title_html(const std::string& name) {
  std::string out;
  for (char c : name + " loader") {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace board
