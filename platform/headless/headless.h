// Headless backend: the program's clock with no pace. Waiting for a
// retrace, a delay or a key moves the clock instead of sleeping, so a run
// takes a fraction of its shown length and the same key script always gives
// the same run.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/input/key_script.h"
#include "platform/pc/pc.h"
#include "platform/program_clock.h"

namespace pc {

class Headless final : private ClockPace, public ProgramClock {
 public:
  // The run ends with exit code 124 when the clock would pass end_ns.
  Headless(Machine& m, std::vector<ScriptedKey> keys, int64_t end_ns)
      : ProgramClock(m, *this, std::move(keys), end_ns) {}

  // Called before the clock moves over [from, to): the machine holds still for
  // that span. Recordings render their sound here.
  std::function<void(int64_t from, int64_t to)> on_span;

 private:
  // A wait ends at once, at its end.
  int64_t wait(int64_t, int64_t until, std::vector<KeyEvent>*) override { return until; }
  void moved(int64_t from, int64_t to) override {
    if (on_span) on_span(from, to);
  }
};

}  // namespace pc
