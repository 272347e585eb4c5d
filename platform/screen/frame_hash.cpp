/*
 * Hashes the display state in a fixed order and yields a text line only when the hash differs from
 * the last one kept.
 */
#include "platform/screen/frame_hash.h"

#include <xxhash.h>

#include <cstdio>

#if defined(__x86_64__) || defined(__i386__)
// The library's x86 entry points that use the widest vector unit the
// processor has (AVX2, AVX-512), same hashes.
#include <xxh_x86dispatch.h>
#endif

namespace pc {

uint64_t frame_hash(const Screen& s) {
  XXH3_state_t* st = XXH3_createState();
  XXH3_64bits_reset(st);
  // Widening each field to int32_t leaves no padding, so no stray bytes reach the hash.
  const int32_t head[] = {s.mode, s.cursor_col, s.cursor_row, s.cursor_top, s.cursor_bottom};
  XXH3_64bits_update(st, head, sizeof head);
  XXH3_64bits_update(st, s.dac.data(), s.dac.size());
  if (s.mode == kModeVga) {
    XXH3_64bits_update(st, s.vga.data(), s.vga.size());
  } else {
    const size_t cells = s.mode == kModeText50 ? 80 * 50 : 80 * 25;
    XXH3_64bits_update(st, s.text.data(), cells * 2);
  }
  const uint64_t h = XXH3_64bits_digest(st);
  XXH3_freeState(st);
  return h;
}

bool FrameHashLines::add(const Frame& f, std::string* line) {
  const uint64_t h = frame_hash(f.screen);
  // any_ lets the first display through even if its hash equals last_'s initial 0.
  if (any_ && h == last_) return false;
  any_ = true;
  last_ = h;
  // The longest line takes 20 + 1 + 16 + 1 characters and the terminator, 39 bytes.
  char text[48];
  std::snprintf(text, sizeof text, "%lld %016llx\n", static_cast<long long>(retrace_number(f.retrace)),
                static_cast<unsigned long long>(h));
  line->assign(text);
  return true;
}

}  // namespace pc
