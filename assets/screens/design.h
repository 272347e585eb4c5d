// The two text screens of a board, drawn cell by cell: the sample's
// (boards/nightfall/start.ans, 80x25, and end.ans, 80x50) and, for a board
// of its own, the same designs with its name in the sample's place and the
// sample's people and numbers left as lines marked to replace.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assets/textscreen/screen_codec.h"

namespace screens {

// How the start screen's logo writes the name.
enum class Logo {
  kBlockLetters,  // one line of outlined, shadowed block letters four rows high, the moon beside them when there is
                  // room
  kTwoLines,      // the same letters two and a half rows high, the words on two lines
  kPlain,         // plain letters, spaced out when they fit
};

constexpr int kWaterRows = 5;

struct StartDesign {
  std::string logo;  // code page 437
  Logo style = Logo::kBlockLetters;
  // Block letters: the pixel rows of rippled water mirroring them below,
  // 0 to kWaterRows.
  int water = kWaterRows;
};

// What the end screen says of the board; text in code page 437.
struct EndDesign {
  std::string name;  // in the top edge of the panel, when it fits there
  // Where the name's edge starts and the colours of its cells; none: centred,
  // lit from the middle.
  struct Edge {
    int col;
    std::vector<int> colours;
  };
  std::optional<Edge> edge;
  // The panel's lines: sysop, co-sysops, files, nodes, the two numbers, hours.
  std::array<std::string, 7> facts;
  std::string greetings, summary;  // the closing lines under the credits
};

// The sample's own.
StartDesign sample_start();
EndDesign sample_end();

// A board of its own: its name (code page 437) where the sample has its
// own, and every fact of the panel and the closing lines a placeholder in
// angle brackets, <your handle> and the like.
EndDesign own_end(const std::string& name);

// Whether a name (code page 437) fits in the top edge of the end screen's
// panel; one that does not is only in its closing line.
bool fits_edge(const std::string& name);

// The start screen; nothing when the logo does not fit in its style (a name
// too wide, or a character block letters do not have).
std::optional<screen::Cells> start_screen(const StartDesign& d);
screen::Cells end_screen(const EndDesign& d);

// The cells as an .ans file, each colour nobody sees set to its neighbour's
// and the blanks at each row's end left out, so that it crunches short.
std::vector<uint8_t> ans_of(screen::Cells cells);

}  // namespace screens
