// Small .ans files of our own, each aimed at one part of the parser.
#pragma once

#include <string>
#include <vector>

namespace fixtures {

// Supplies the parser and tool tests with ANSI texts built in memory, each paired with the name
// their failure traces print. Tests also pick entries by position in the returned list, so a new
// one belongs at the end.
struct Ans {
  const char* name;
  std::string text;
};

inline std::string all_colours() {
  std::string s;
  const char* fg[] = {"30", "31", "32", "33", "34", "35", "36", "37"};
  const char* bg[] = {"40", "41", "42", "43", "44", "45", "46", "47"};
  for (int b = 0; b < 8; ++b) {
    for (int f = 0; f < 8; ++f) {
      s += std::string("\x1b[0;") + fg[f] + ";" + bg[b] + "m" + "A\xDB";
      // With no 0 in this code the background set just before stays. Each pair fills four cells,
      // two normal and two bold, so pair f starts at column 4 * f.
      s += std::string("\x1b[1;") + fg[f] + "m" + "g\xB1";
    }
    s += "\x1b[0m\r\n";
  }
  return s;
}

inline std::vector<Ans> all() {
  return {
      {"colours", all_colours()},
      {"cursor",
       "\x1b[0mstart\x1b[5Cfive\x1b[2Bdown\x1b[3Aup\x1b[10Dback\r\n"
       "\x1b[s\x1b[12;40H\x1b[1;33mat 12,40\x1b[u\x1b[36msaved\x1b[f\x1b[35mhome\r\n"
       "\x1b[7;1H\x1b[0;32m" +
           std::string(85, '\xC4') + "wrapped\nLF only\x1b[0m plain"},
      {"combined",
       "\x1b[1;5;33;44mbold blink\x1b[0m \x1b[5;31mblink\x1b[0m \x1b[44;37;1mwhite on blue\x1b[0m\r\n"
       "\x1b[0;1;30;47m dark grey on light grey \x1b[0m\xB0\xB1\xB2\xDB\xDC\xDF\xDD\xDE\r\n"},
      {"sauce",
       std::string("\x1b[0;36mbefore the end\x1b[0m\r\n\x1a") + "SAUCE00" + std::string(40, 'Q') + "\x1b[31mnot text"},
  };
}

}  // namespace fixtures
