// The board in the program file: its data block (the tables the program's
// initialised data takes: the palette, the pages, the font and face sheets,
// the two crunched screens, the board's name) and the tail (the picture,
// then the speech module), written after the program proper of a built
// program file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/board/kit.h"

namespace board {

// The board's data block, from what make_data made of it.
std::vector<uint8_t> data_block(const Board& b);

// The program proper of the built program file at path: its bytes before its
// own data block. nullopt with a one-line reason (naming the file) when it is
// not a program file the kit can take.
std::optional<std::vector<uint8_t>> program_proper(const std::string& path, std::string* error);

// A program file: the program proper, the block, the picture, the speech module.
std::vector<uint8_t> program_file(const std::vector<uint8_t>& proper, const std::vector<uint8_t>& block,
                                  const std::vector<uint8_t>& picture, const std::vector<uint8_t>& speech_module);

}  // namespace board
