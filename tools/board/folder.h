// The board folder's files, each found by its fixed name and read only when
// it is a regular file inside the folder: a symbolic link is followed when it
// ends inside the folder and refused when it leads out of it; a FIFO, device
// or folder is refused at once, without waiting on it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/board/problems.h"

namespace board {

struct Folder {
  std::filesystem::path dir;   // as the sysop gave it, for messages
  std::filesystem::path real;  // the same folder with every link resolved
};

// The folder, or nothing when dir is not a folder.
std::optional<Folder> open_folder(const std::string& dir);

// The path of a file of the folder, for messages.
std::string path_of(const Folder& f, const std::string& name);

// Whether the folder holds something by this name (a dangling link too).
bool present(const Folder& f, const std::string& name);

// The names of the folder's entries, sorted.
std::vector<std::string> entries(const Folder& f);

// The whole file, at most max_bytes; nothing, with a problem for the file,
// when it cannot be read or is not a regular file inside the folder.
std::optional<std::vector<uint8_t>> read_file(const Folder& f, const std::string& name, int64_t max_bytes,
                                              Problems* problems);

}  // namespace board
