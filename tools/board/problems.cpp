/*
 * Turns problems and file names into text for a terminal or a shell command. format joins a
 * problem's parts and passes the whole line through printable, so file names are escaped too.
 */
#include "tools/board/problems.h"

#include <cstdio>

#include "host/utf8.h"

namespace board {

std::string printable(std::string_view s) {
  std::string out;
  char hex[8];
  for (size_t i = 0; i < s.size();) {
    const auto ch = host::utf8_char_at(s, i);
    const size_t n = ch ? ch->bytes : 1;
    // The C0 controls, DEL and the C1 controls (U+0080 to U+009F).
    if (!ch || ch->code < 0x20 || (ch->code >= 0x7F && ch->code < 0xA0)) {
      // Each byte of a refused character is written out: U+0085, stored as C2 85, becomes
      // \xC2\x85.
      for (size_t k = 0; k < n; ++k) {
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(s[i + k]));
        out += hex;
      }
    } else {
      out.append(s.substr(i, n));
    }
    i += n;
  }
  return out;
}

std::string format(const Problem& p) {
  std::string s = p.file;
  for (const int n : {p.line, p.column})
    if (n > 0) s.append(":").append(std::to_string(n));
  return printable(s.append(": ").append(p.text));
}

std::string shell_quoted(const std::string& s) {
  bool plain = !s.empty();
  for (unsigned char c : s)
    plain &= (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
             std::string_view("_./-+,:@%=").find(static_cast<char>(c)) != std::string_view::npos;
  if (plain) return s;
  std::string out = "'";
  // A quote closes the quoted string, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s'. The empty word becomes ''.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace board
