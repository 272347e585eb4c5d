// editor_font OUT: the font file of the make page's screen editor
// (web/make/editor.js): the sixteen text colours and the two glyph tables the
// program's display draws text with (platform/screen/display.cpp), taken from the
// program's own tables so the editor shows each cell as the program does.
// Built for the page and run under node at build time; OUT appears whole or
// not at all.
//
// The file: "VGAFONT1", 16 colours of red, green, blue (8 bits each, as the
// display turns the DAC's six bits into eight), the 256 glyphs of 16 rows
// (80 x 25 text) and the 256 glyphs of 8 rows (80 x 50), one byte a glyph
// row, bit 7 the leftmost pixel.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/pc/character_rom.h"
#include "platform/screen/display.h"
#include "platform/pc/pc.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: editor_font OUT\n");
    return 2;
  }
  std::vector<unsigned char> file = {'V', 'G', 'A', 'F', 'O', 'N', 'T', '1'};
  for (const uint8_t v : pc::standard_text_palette()) file.push_back(pc::dac_to_8bit(v));
  file.insert(file.end(), pc::cp437_8x16, pc::cp437_8x16 + 256 * 16);
  file.insert(file.end(), pc::cp437_8x8, pc::cp437_8x8 + 256 * 8);

  const std::string out = argv[1], tmp = out + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(file.data(), 1, file.size(), f) == file.size();
  if (f != nullptr && std::fclose(f) != 0) ok = false;
  if (!ok || std::rename(tmp.c_str(), out.c_str()) != 0) {
    std::remove(tmp.c_str());
    std::fprintf(stderr, "editor_font: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
