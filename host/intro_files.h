// Where the intro's own files lie, found from a program's own folder, so a
// build's run folder, a copy of it and an installed tree under any root all
// work: the program file and the main module beside the program (a run
// folder), or the installed tree's program and data folders of the intro
// installed under a name (nightfall-loader: libexec/nightfall-loader/loader
// and share/nightfall-loader/, beside the folder of the commands).
#pragma once

#include <string>

namespace host {

struct IntroFiles {
  std::string program_file;   // the program file whose tail is read
  std::string module_folder;  // the folder holding the main module
  bool run_folder = false;    // both beside the asking program
};

// The name the tree of this build installs the intro under (the board's
// start command, nightfall-loader for the sample).
std::string installed_name();

// From the folder of the asking program: `loader` beside it makes that folder
// a run folder; else the installed tree's files of the intro named `name`
// when they are there; else the run folder's names, as they would be.
IntroFiles find_intro_files(const std::string& own_folder, const std::string& name = installed_name());

// The folder of the main module that goes with a program file: beside it,
// in a run folder; else, for a program file of an installed tree
// (libexec/NAME/loader), that intro's data folder (share/NAME/); empty when
// neither holds the module.
std::string module_folder_of(const std::string& program_file);

// A file the tools read from the intro's data (the board kit's speech
// script), from the asking program's folder: beside the program, where a
// build puts it; else in the installed tree's data folder; the first path
// when neither holds it.
std::string find_data_file(const std::string& own_folder, const std::string& name);

}  // namespace host
