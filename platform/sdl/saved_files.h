// Window backend: the files the window saves for the user (screenshots, the
// run's keys), in the folder it was started from, never over a file.
#pragma once

#include <functional>
#include <string>

namespace pc {

// The folder saved files go to, as an absolute path, so stderr can name
// them in full: LOADER_SHOT_DIR (set by the start command to the folder it
// was started from), else the current folder.
std::string saved_files_folder();

// Writes a new file named STEM-NNN.EXT (the first free NNN from 001) in that
// folder: write(path, &why) makes it under a private name first, which is
// then linked to the free name, so no file is ever written over. The name
// taken in *name; false with the reason in *why.
bool save_new_file(const std::string& stem, const std::string& ext,
                   const std::function<bool(const std::string& path, std::string* why)>& write, std::string* name,
                   std::string* why);

}  // namespace pc
