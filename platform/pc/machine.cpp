// The machine the program's calls act on: which one is bound (its memory
// windows are read through it, inline in pc.h), and the recording's event line.
#include "platform/pc/pc.h"

namespace pc {

Bind::Bind(Machine& m) : previous_(bound::machine) { bound::machine = &m; }
Bind::~Bind() { bound::machine = previous_; }

void trace(std::string_view event) {
  if (bound::machine && bound::machine->trace) bound::machine->trace(event);
}

}  // namespace pc
