// The advertisement for the board: 22 pages of two rows, each row one or two
// words centred in ten places.
#include <stdexcept>

#include "assets/visual/visual_set.h"

namespace visual {

namespace {

constexpr const char* kPages[22][2] = {
    {"NIGHTFALL", "BBS"},          {"ONLINE", "24 HOURS"},     {"2.4 GB", "OF FILES"},
    {"4 NODES", "14400 BAUD"},     {"SYSOP", "DARKSTAR"},      {"CO SYSOPS", "VORTEX"},
    {"AND", "MAELSTROM"},          {"CALL 1 555", "013 1991"}, {"OR 1 555", "013 1992"},
    {"NEW FILES", "EVERY DAY"},    {"MESSAGE", "BASES"},       {"DOORS AND", "GAMES"},
    {"CODE", "ZEPHYR"},            {"GRAPHICS", "PIXELWITCH"}, {"MUSIC", "SUBSONIC"},
    {"TEXT ART", "INKBLOT"},       {"GREETINGS", "GO TO"},     {"CRYSTAL", "FORCE"},
    {"NEON", "DREAMS"},            {"HYPERION", "LOST BYTES"}, {"DONT WAIT,", "CALL NOW!"},
    {"SEE YOU ON", "NIGHTFALL."},
};

// Splits the spare places around the words, the odd one going right: BBS leaves 7, so 3 blanks
// before and 4 after.
std::string centred(const std::string& words) {
  // This check must come first: the sizes are unsigned, so a longer row would wrap the subtraction
  // below to a huge count.
  if (words.size() > 10) throw std::logic_error("text row longer than ten: " + words);
  const size_t left = (10 - words.size()) / 2;
  return std::string(left, ' ') + words + std::string(10 - left - words.size(), ' ');
}

}  // namespace

// Flattens the pages in order, so page p, counted from 0, fills entries 2p and 2p + 1, 44 in all.
std::vector<std::string> texte_lines() {
  std::vector<std::string> v;
  for (const auto& page : kPages)
    for (const char* row : page) v.push_back(centred(row));
  return v;
}

}  // namespace visual
