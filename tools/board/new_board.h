// A new board folder of its own: the sample's face, voice and music, and the
// board's own name in board.toml, on the first and last page of pages.txt
// and on both screens, drawn from the sample's designs with the sample's
// people and numbers left as lines marked to replace.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/board/problems.h"

namespace board {

// A name for a board from its folder's name: the letters and digits in
// capitals (the other characters spaces, an apostrophe left out), and "BBS"
// after them unless the last word is BBS already; "MY BBS" when nothing is
// left.
std::string name_for_folder(const std::string& folder);

// The board `new` starts from unless told another, from the kit's own
// folder: the sample installed with the kit (its data folder's sample/),
// else the sample of the tree the kit was built from.
std::string default_sample(const std::string& own_folder);

// What the name breaks of board.toml's rules, or empty.
std::string name_problem(const std::string& name);

struct NewBoard {
  std::map<std::string, std::vector<uint8_t>> files;  // by name
  std::vector<std::string> said;                      // what each file holds, one line a file or group
};

// The folder's files, made from the board `sample` (its face, voice, music
// and pages 2 to 21) and the name; nothing, with the reasons, when the
// sample cannot be read.
std::optional<NewBoard> new_board(const std::string& name, const std::string& sample, Problems* problems);

// Writes the files into `dir`, made (with its parents) when missing; a
// folder that holds anything is refused. All or nothing: on a failure what
// was written goes again. False with the reason.
bool write_new_board(const std::string& dir, const NewBoard& b, std::string* error);

}  // namespace board
