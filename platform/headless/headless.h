// Headless backend: a virtual clock. Waiting for a retrace, a delay or a key
// moves the clock instead of sleeping, so a run takes a fraction of its shown
// length and the same key script always gives the same run.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/key_script.h"
#include "platform/pc.h"
#include "platform/retrace.h"

namespace pc {

class Headless final : public Backend {
 public:
  // The run ends with exit code 124 when the clock would pass end_ns.
  Headless(Machine& m, std::vector<ScriptedKey> keys, int64_t end_ns);

  int64_t now_ns() override { return now_; }
  void advance_to(int64_t t_ns) override;
  void await_input() override;
  void poll_input() override;

  // The retraces the clock passes go through it to its outputs (a
  // recording's frames, hashes and shots).
  RetraceSampler& retraces() { return retraces_; }

  // Called before the clock moves over [from, to): the machine holds still for
  // that span. Recordings render their sound here.
  std::function<void(int64_t from, int64_t to)> on_span;
  // Called when the program waits for a key and the script has none left, at
  // that time, before the clock runs on to the end.
  std::function<void(int64_t now)> on_wait_without_keys;

 private:
  void move_to(int64_t t_ns);

  Machine& m_;
  std::vector<ScriptedKey> keys_;
  size_t next_key_ = 0;
  int64_t end_ns_;
  int64_t now_ = 0;
  RetraceSampler retraces_;
};

}  // namespace pc
