// A VGA scene for the show's tests: mode 13h with a patterned picture on the
// screen and in the picture copy, the picture's palette in the DAC, and every
// show global back at its start-up value.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/pc/pc.h"
#include "show/data.h"
#include "show/payload.h"
#include "show/scroller.h"
#include "show/vga.h"
#include "tests/support/run_dir.h"

namespace scene_test {

// Non-zero everywhere, different from row to row and column to column.
inline uint8_t picture_byte(int ou) { return static_cast<uint8_t>(1 + (ou * 37 + (ou / 320) * 11) % 251); }

inline int64_t ms_ns(int64_t ms) { return ms * 1'000'000; }

struct Scene {
  testing_support::ScratchDir dir;
  testing_support::Rig r;
  // Retrace waits so far: spans of the clock that end where a retrace begins.
  int64_t waits = 0;
  // Sees every span of the clock before it passes.
  std::function<void(int64_t from, int64_t to)> spy;
  explicit Scene(const std::string& keys = "", double end_seconds = 600) : r(dir.path.string(), keys, end_seconds) {
    r.clock.on_span = [this](int64_t from, int64_t to) {
      if (to % pc::kFrameNs == 0) ++waits;
      if (spy) spy(from, to);
    };
    show::reset_scenes();
    show::reset_payload();
    show::VideoMode(0x13);
    show::pp = reinterpret_cast<show::scrr*>(pc::get_mem(sizeof(show::scrr)));
    for (int ou = 0; ou < pc::kVgaVisibleBytes; ++ou) r.m.vga[ou] = (*show::pp)[ou] = picture_byte(ou);
    std::copy(show::pal, show::pal + 768, r.m.dac.begin());
  }
  ~Scene() {
    show::reset_scenes();
    show::reset_payload();
  }
  int64_t now() { return r.clock.now_ns(); }
};

}  // namespace scene_test
