#include "tools/board/pages.h"

#include <cstring>

namespace board {
namespace {

struct Row {
  int line;
  std::string text;
};

// Column of byte `i` as an editor shows it: UTF-8 continuation bytes take no column.
int column_of(const std::string& s, size_t i) {
  int col = 1;
  for (size_t k = 0; k < i; ++k) col += (static_cast<unsigned char>(s[k]) & 0xC0) != 0x80;
  return col;
}

// The character starting at byte i, for a message: a whole UTF-8 sequence.
std::string char_at(const std::string& s, size_t i) {
  size_t n = 1;
  while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
  return s.substr(i, n);
}

bool check_row(const Row& r, const std::string& file, Problems* problems) {
  bool ok = true;
  auto add = [&](int col, const std::string& text) {
    problems->push_back({file, r.line, col, text});
    ok = false;
  };
  const std::string& t = r.text;
  // Lower case once a row, at its first letter, with the row as it must be.
  const size_t lower = t.find_first_of("abcdefghijklmnopqrstuvwxyz");
  if (lower != std::string::npos) {
    std::string upper = t;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    add(column_of(t, lower), "lower case; the font has capitals only: write '" + upper + "'");
  }
  for (size_t i = 0; i < t.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(t[i]);
    if ((c & 0xC0) == 0x80 || (c >= 'a' && c <= 'z')) continue;
    if (c == '\t')
      add(column_of(t, i), "a tab; use spaces (rows are centred by themselves)");
    else if (c == 0 || std::strchr(kFontSet, c) == nullptr)
      add(column_of(t, i), "'" + char_at(t, i) + "' is not in the font (A-Z 0-9 space ! , .)");
  }
  const int chars = column_of(t, t.size()) - 1;
  if (chars > kRowChars)
    add(kRowChars + 1, "the row has " + std::to_string(chars) + " characters; at most " + std::to_string(kRowChars) +
                           " fit");
  if (t.front() == ' ')
    add(1, "the row begins with a space; rows are centred in their ten places, so write only the words");
  else if (t.back() == ' ')
    add(chars, "the row ends with a space; rows are centred in their ten places, so write only the words");
  return ok;
}

}  // namespace

std::string centred(const std::string& words) {
  // The ten cells span columns 1 to 308 of the 320: an odd space goes left,
  // which puts the words within half a cell of the screen's middle.
  const size_t left = (kRowChars - words.size() + 1) / 2;
  return std::string(left, ' ') + words + std::string(kRowChars - left - words.size(), ' ');
}

std::vector<std::string> read_pages(const std::string& text, const std::string& file, Problems* problems) {
  // Pages are runs of non-blank lines; blank lines (or lines of spaces) part them.
  std::vector<std::vector<Row>> pages;
  bool in_page = false;
  int line = 0;
  size_t pos = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;  // the mark some editors put first
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(pos, end - pos);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    ++line;
    pos = end + 1;
    if (l.find_first_not_of(' ') == std::string::npos) {
      in_page = false;
      continue;
    }
    if (!in_page) pages.emplace_back();
    in_page = true;
    pages.back().push_back({line, l});
  }
  const size_t before = problems->size();
  std::vector<std::string> rows;
  for (size_t p = 0; p < pages.size(); ++p) {
    const auto& page = pages[p];
    if (page.size() != 2)
      problems->push_back({file, page.front().line, 0,
                           "page " + std::to_string(p + 1) + " has " + std::to_string(page.size()) +
                               (page.size() == 1 ? " row" : " rows") +
                               "; every page has two rows, then a blank line before the next page"});
    for (const Row& r : page)
      if (check_row(r, file, problems)) rows.push_back(centred(r.text));
  }
  if (pages.size() != static_cast<size_t>(kPages))
    problems->push_back({file, 0, 0,
                         std::to_string(pages.size()) + " pages; the intro shows exactly " + std::to_string(kPages) +
                             " (two rows each, a blank line between pages)"});
  if (problems->size() != before) return {};
  return rows;
}

}  // namespace board
