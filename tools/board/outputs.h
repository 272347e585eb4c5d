// What a board is made into, from the data the kit made of it and programs
// already built (the kit's own build's, or the installed ones): no compiler.
//
//   a run folder   loader (the program file: the built program proper, then
//                  the board's data block and tail), apocalyp.669 (the
//                  module), NAME-loader (the start command, a copy of the
//                  built one under the board's name) and made/ (the face's
//                  pictures the kit made, to touch up)
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace board {

// A board folder's command name, SLUG-loader: the folder's name in lower
// case, each run of characters other than a-z and 0-9 made one "-", none at
// either end, "board" when nothing is left ("Rust Belt" gives
// rust-belt-loader). The same rule names the build's start command.
std::string command_name(const std::string& dir);

// The built programs a board is made from.
struct Built {
  std::string program_file;   // a program file, whose program proper is taken
  std::string start_command;  // the start command copied under the board's name
};

// The kit's own: beside it (a run folder), the installed ones of the intro
// it was installed with, or its build's run folder.
Built find_built(const std::string& own_folder);

// The files of the board's run folder by name, made from the board's data
// (make_data's files) and the built programs; nullopt with a one-line reason
// when a built program is missing or not one the kit can take.
std::optional<std::map<std::string, std::vector<uint8_t>>> run_folder_files(
    const std::map<std::string, std::vector<uint8_t>>& data, const std::string& command, const Built& built,
    std::string* error);

// Whether a run folder's file is a program to start (the program file, the
// start command).
bool is_program(const std::string& name, const std::string& command);

}  // namespace board
