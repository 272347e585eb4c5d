// The board kit: a board folder of plain files, each found by its fixed name,
// checked as a whole and made into the data the build compiles in, appends
// and puts beside the program.
//
//   board.toml   name = "..."          the window title reads "NAME loader"
//   pages.txt    22 pages of two rows
//   start.ans    80 x 25, end.ans 80 x 50
//   face.png + eyes-half.png, eyes-closed.png, mouth-half.png, mouth-open.png
//                (all five, or none for the generator's face)
//   speech.wav or speech.txt
//   music.669 / .mod / .s3m / .xm / .it (exactly one)
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/board/problems.h"

namespace board {

struct Board {
  std::string name;
  std::vector<std::string> rows;  // 44, ten characters each
  std::vector<uint8_t> start_ans, end_ans;
  std::vector<uint8_t> picture, pal, frame, font;
  std::vector<int8_t> speech;  // empty when speech_text is set
  std::string speech_text;     // path of speech.txt, spoken at make time
  std::string music;           // path of the module
};

// Reads and checks every file of the folder; on any problem, returns nothing
// and `problems` holds every one found (all files are checked).
std::optional<Board> read_board(const std::string& dir, Problems* problems);

// The files the build reads, by name: picture.raw, pal.bin, frame.bin,
// font.bin, texte.txt, start.ans, end.ans, speech.raw, speech.mod,
// apocalyp.669 (the module, whatever its format) and window_title.h.
// Speaking speech.txt runs `speech_script` (festival or espeak-ng, and sox),
// whose line on stderr names the voice that spoke.
std::optional<std::map<std::string, std::vector<uint8_t>>> make_data(const Board& b, const std::string& speech_script,
                                                                      std::string* error);

}  // namespace board
