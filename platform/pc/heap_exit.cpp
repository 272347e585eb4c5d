// The run time's heap, which holds the program's one block, and program end:
// Halt and the exit chain.
#include "platform/pc/pc.h"

namespace pc {

uint8_t* get_mem(size_t n) {
  Machine& m = machine();
  if (m.heap_exhausted) halt(203);
  m.heap_blocks.push_back(std::make_unique<uint8_t[]>(n));  // value-initialised: zeroed
  return m.heap_blocks.back().get();
}

void free_mem(uint8_t* p) {
  auto& blocks = machine().heap_blocks;
  std::erase_if(blocks, [p](const auto& b) { return b.get() == p; });
}

void halt(int code) { throw Exit{code}; }

void add_exit_hook(std::function<void()> hook) { machine().exit_hooks.push_back(std::move(hook)); }

}  // namespace pc
