// The board kit: a board folder of plain files, each found by its fixed name,
// checked as a whole and made into the data the build compiles in, appends
// and puts beside the program.
//
//   board.toml   name = "..."          the window title reads "NAME loader"
//                (eyes = ..., mouth = ... place them on a face given as one photo)
//   pages.txt    22 pages of two rows
//   start.ans    80 x 25, end.ans 80 x 50
//   face.png + eyes-half.png, eyes-closed.png, mouth-half.png, mouth-open.png
//                (none for the generator's face; those missing are made from face.png)
//   speech.wav or speech.txt
//   music.669 / .mod / .s3m / .xm / .it (exactly one)
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/board/problems.h"
#include "tools/board/screens.h"

namespace board {

// The folder, inside make_data's output, of the face's pictures the kit made.
constexpr const char* kMadeFolder = "made";

struct Board {
  std::string name;
  std::vector<std::string> rows;  // 44, ten characters each
  std::vector<uint8_t> start_ans, end_ans;
  std::vector<uint8_t> picture, pal, frame, font;
  std::vector<int8_t> speech;  // empty when speech_text is set
  std::string speech_text;     // path of speech.txt, spoken at make time
  std::vector<uint8_t> music;  // the module, whatever its format
  // Which of the face's pictures (visual::FacePicture order) the kit made
  // from face.png; when it made any, all five as screens of indices on `pal`,
  // to touch up (else all empty).
  std::array<bool, 5> made{};
  std::array<std::vector<uint8_t>, 5> touch_up;
  // For the closing line: where the face, the voice and the music come from.
  std::string face_from, voice_from, music_from;
};

// What speaking speech.txt needs and does not find, each with how to install
// it: a voice (festival, or espeak-ng where festival is missing) and sox.
// Empty when everything is there.
std::vector<std::string> missing_speech_tools();

// The two screens as the intro draws them, for previews with the problems
// marked; empty for a screen that is missing or not an .ans file at all.
struct ScreenViews {
  std::optional<ScreenView> start, end;
};

// Reads and checks every file of the folder; on any problem, returns nothing
// and `problems` holds every one found (all files are checked). Warnings and
// what the kit did for the sysop go to `notes`, board or no board.
std::optional<Board> read_board(const std::string& dir, Problems* problems, Problems* notes = nullptr,
                                ScreenViews* views = nullptr);

// What the board is made of, in one line: its title, its pages, where its
// face, voice and music come from.
std::string summary(const Board& b);

// The files the build reads, by name: block.bin (the program file's board
// data block, made of the next ones but picture.raw), picture.raw, pal.bin, frame.bin,
// font.bin, texte.txt, start.ans, end.ans, speech.raw, speech.mod,
// apocalyp.669 (the module, whatever its format) and window_title.h; and,
// when the kit made some of the face's pictures, all five in made/
// (made/face.png, made/eyes-half.png, ...), indexed PNGs on the board's
// palette, for the sysop to copy into the board and touch up.
// Speaking speech.txt runs `speech_script` (festival or espeak-ng, and sox),
// whose line on stderr names the voice that spoke; quiet keeps what it says
// to itself, its errors still show.
std::optional<std::map<std::string, std::vector<uint8_t>>> make_data(const Board& b, const std::string& speech_script,
                                                                     std::string* error, bool quiet = false);

}  // namespace board
