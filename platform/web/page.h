// Runs the program in a web page: canvas, keys, Web Audio.
#pragma once

#include <functional>
#include <span>

#include "platform/pc/program_image.h"

namespace pc {

// The page's files go into this folder of the memory file system: the
// program file (the board's data block and the tail: picture and speech
// module) and the main module.
// It is also the run's current folder, where the temporary module file goes.
inline constexpr const char* kPageRunDir = "/intro";

// Waits for the program file and fills the program's board data from it
// (a file without it is refused: one line in the page, exit code 1, nothing
// shown), then runs program with the page backend and the key script of the
// page's address while the other files arrive (an open waits for its file),
// tells the page how it ended, and returns the exit code.
int run_in_page(const std::function<void()>& program, std::span<const DataSlot> data);

}  // namespace pc

// Called by the page's script (its button that saves the run): hands the
// run's key script to the page (browser::run_script), the run so far while it
// goes on, stopping where the program's clock is, and the whole run once
// the program has ended.
extern "C" void page_save_run();
