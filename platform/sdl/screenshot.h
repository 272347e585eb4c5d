// Window backend: Ctrl+F5 screenshots.
#pragma once

#include "host/image.h"

namespace pc {

// Saves the native picture and the same at 4:3, as a monitor shows it, in the
// current folder as loader-shot-NNN.png and loader-shot-4x3-NNN.png, never
// over an existing file, and says their names (or why not) on stderr.
void save_screenshot(const Image& native);

}  // namespace pc
