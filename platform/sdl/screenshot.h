// Window backend: Ctrl+F5 screenshots.
#pragma once

#include "host/image.h"

namespace pc {

// Saves the native picture and the same at 4:3, as a monitor shows it, as
// loader-shot-NNN.png and loader-shot-4x3-NNN.png, never over an existing
// file, and says their full paths (or why not) on stderr. They go to the
// folder in LOADER_SHOT_DIR (set by the start command to the folder it was
// started from), else to the current folder.
void save_screenshot(const host::Image& native);

}  // namespace pc
