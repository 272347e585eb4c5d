// A fingerprint of what the display shows at a retrace, taken from the
// machine's display state rather than from a rendered picture, so it changes
// exactly when the program's output does. The recorder writes them
// (--frame-hashes); the window can too, for what it presented.
#pragma once

#include <cstdint>
#include <string>

#include "platform/screen/display.h"
#include "platform/screen/retrace.h"

namespace pc {

// xxh3 of the mode, the DAC, the cursor and the mode's visible memory (the
// 64000 pixels in mode 13h, the 80 x 25 or 80 x 50 cells in text).
uint64_t frame_hash(const Screen& s);

// The lines of a frame-hash file, "RETRACE HASH\n" (the retrace counted from
// 0 at the run's start, the hash in 16 hex digits), as the recorder's
// --frame-hashes, the window's and the page's are written: a line for each
// display handed in that differs from the one of the line before, so a run
// of still displays takes one line. Which displays are handed in is the
// writer's: the recorder every retrace, the window what it presents, the page
// what it draws.
class FrameHashLines {
 public:
  // The line of f's display at its first retrace into *line; false, and
  // *line untouched, when it is the display of the line before.
  bool add(const Frame& f, std::string* line);

 private:
  bool any_ = false;
  uint64_t last_ = 0;
};

}  // namespace pc
