// The machine the program's calls act on: which one is bound, its memory
// windows at A000:0000 and B800:0000, and the recording's event line.
#include "platform/pc.h"

namespace pc {

namespace {
Machine* g_bound = nullptr;
}  // namespace

Bind::Bind(Machine& m) : previous_(g_bound) { g_bound = &m; }
Bind::~Bind() { g_bound = previous_; }

Machine& machine() { return *g_bound; }

void trace(std::string_view event) {
  if (g_bound && g_bound->trace) g_bound->trace(event);
}

uint8_t* vga_memory() { return machine().vga.data(); }
uint8_t* text_memory() { return machine().text.data(); }

}  // namespace pc
