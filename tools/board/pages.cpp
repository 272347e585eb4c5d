#include "tools/board/pages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "host/utf8.h"

namespace board {
namespace {

struct Row {
  int line;
  std::string text;
};

// The row's characters as an editor shows them, one a column: a UTF-8
// sequence is one character, and so is each byte that is not UTF-8 text.
struct Char {
  size_t at, bytes;
  bool text;  // well-formed UTF-8
};
std::vector<Char> chars_of(const std::string& s) {
  std::vector<Char> out;
  for (size_t i = 0; i < s.size();) {
    const auto ch = host::utf8_char_at(s, i);
    out.push_back({i, ch ? ch->bytes : 1, ch.has_value()});
    i += ch ? ch->bytes : 1;
  }
  return out;
}

// What to write in place of a row that has characters the font lacks.
std::string instead(const std::string& row) {
  const std::string fixed = in_font(row);
  return fixed.empty() ? "leave them out" : "write '" + fixed + "'";
}

// The font's characters for one character the font lacks: the letters of
// the accented Latin-1 letters (U+00C0 to U+00FF), and a word, a mark or a
// space for some marks; nothing for the rest.
std::string in_font(char32_t c) {
  if (c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 'a' + 'A'));
  if (c < 0x80 && std::strchr(kFontSet, static_cast<int>(c)) != nullptr) return std::string(1, static_cast<char>(c));
  switch (c) {
    case '&': return " AND ";
    case '@': return " AT ";
    case ':':
    case ';': return ",";
    case '?': return ".";
    case '-':
    case '/':
    case '\\':
    case '_':
    case '|':
    case '~':
    case '+':
    case '\t': return " ";
    default: break;
  }
  // U+00C0 to U+00FF, small and capital letters alike (U+00D7 and U+00F7, the
  // times and division signs, are none).
  static const char* const kLatin1[32] = {"A", "A", "A", "A", "A", "A", "AE", "C", "E",  "E", "E",
                                          "E", "I", "I", "I", "I", "D", "N",  "O", "O",  "O", "O",
                                          "O", "",  "O", "U", "U", "U", "U",  "Y", "TH", "SS"};
  if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7)
    return c == 0xDF ? "SS" : c == 0xFF ? "Y" : kLatin1[(c - 0xC0) % 32];
  return "";
}

bool check_row(const Row& r, const std::string& file, Problems* problems) {
  bool ok = true;
  auto add = [&](int col, const std::string& text) {
    problems->push_back({file, r.line, col, text});
    ok = false;
  };
  const std::string& t = r.text;
  const std::vector<Char> chars = chars_of(t);
  // Lower case once a row, at its first letter, with the row as it must be.
  for (size_t k = 0; k < chars.size(); ++k)
    if (t[chars[k].at] >= 'a' && t[chars[k].at] <= 'z') {
      add(static_cast<int>(k) + 1, "lower case; the font has capitals only: " + instead(t));
      break;
    }
  for (size_t k = 0; k < chars.size(); ++k) {
    const int col = static_cast<int>(k) + 1;
    const unsigned char c = static_cast<unsigned char>(t[chars[k].at]);
    const std::string ch = t.substr(chars[k].at, chars[k].bytes);
    if (c >= 'a' && c <= 'z') continue;
    if (c == '\t') add(col, "a tab; use spaces (rows are centred by themselves)");
    else if (!chars[k].text)
      add(col, "'" + ch + "' is a byte that is not UTF-8 text (a stray byte, or a character cut short); delete it");
    else if (c < 0x20 || c == 0x7F) add(col, "'" + ch + "' is a control character; delete it");
    else if (chars[k].bytes > 1 || std::strchr(kFontSet, c) == nullptr)
      add(col, "'" + ch + "' is not in the font (A-Z 0-9 space ! , .): " + instead(t));
  }
  const int count = static_cast<int>(chars.size());
  if (count > kRowChars)
    add(kRowChars + 1,
        "the row has " + std::to_string(count) + " characters; at most " + std::to_string(kRowChars) + " fit");
  if (t.front() == ' ')
    add(1, "the row begins with a space; rows are centred in their ten places, so write only the words");
  else if (t.back() == ' ')
    add(count, "the row ends with a space; rows are centred in their ten places, so write only the words");
  return ok;
}

}  // namespace

std::string centred(const std::string& words) {
  // The ten cells span columns 1 to 308 of the 320: an odd space goes left,
  // which puts the words within half a cell of the screen's middle.
  const size_t room = kRowChars > words.size() ? kRowChars - words.size() : 0;
  return std::string((room + 1) / 2, ' ') + words + std::string(room / 2, ' ');
}

std::string in_font(const std::string& text) {
  std::string out;
  // A byte that is not text gives nothing, as U+FFFD, which the font lacks.
  for (const char32_t c : host::utf8_decode_lax(text, U'\uFFFD')) out += in_font(c);
  // Runs of spaces made one, none at either end.
  std::string words;
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i] != ' ' || (!words.empty() && words.back() != ' ')) words += out[i];
  while (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

std::array<std::string, 2> name_page(const std::string& name) {
  std::vector<std::string> words;
  const std::string text = in_font(name);
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find(' ', at), text.size());
    words.push_back(text.substr(at, std::min<size_t>(end - at, kRowChars)));
    at = end + 1;
  }
  if (words.empty()) return {"YOUR", "BOARD"};
  if (words.size() == 1) return {words[0], "BBS"};
  auto joined = [&](size_t from, size_t to) {
    std::string s;
    for (size_t k = from; k < to; ++k) s += (k == from ? "" : " ") + words[k];
    return s;
  };
  std::array<std::string, 2> best;
  size_t longest = SIZE_MAX;
  for (size_t split = 1; split < words.size(); ++split) {
    const std::string a = joined(0, split), b = joined(split, words.size());
    if (a.size() <= kRowChars && b.size() <= kRowChars && std::max(a.size(), b.size()) < longest)
      longest = std::max(a.size(), b.size()), best = {a, b};
  }
  if (longest != SIZE_MAX) return best;
  // Too many words for two rows: each row takes what fits, in order.
  size_t k = 0;
  for (std::string& row : best) {
    row = words[k++];
    while (k < words.size() && row.size() + 1 + words[k].size() <= kRowChars) row += " " + words[k++];
    if (k == words.size()) break;
  }
  if (best[1].empty()) best[1] = "BBS";
  return best;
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
