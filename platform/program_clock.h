// The program's clock, one for every backend. Time moves only in the
// program's waits (a retrace wait, a delay, a key wait; a poll is none), to
// each wait's end, in steps: to each retrace start while a retrace of this
// wait shows a new picture, then to the first that would show another (a
// new blink or cursor phase), to each key of a script, and to each key of
// the host as its pace brings them. Every retrace begun goes through the
// retrace sampler as the program stands when it begins; every key handed to
// the machine is kept with its moment, so a run is a key script that makes
// it again.
//
// A backend supplies only its pace (ClockPace): none for the recorder, whose
// clock jumps; real time for the window, which sleeps to each step and
// brings its keys; the browser's frames for the page. The program's clock
// is the same on each: the same keys at the same moments give the same run.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/input/key_script.h"
#include "platform/pc/pc.h"
#include "platform/screen/retrace.h"

namespace pc {

// How time passes where the program runs, and the host's keys.
struct ClockPace {
  virtual ~ClockPace() = default;
  // The program waits at program time `from` for time to pass up to `until`
  // (kNever: with no end, for a key). Returns the time reached: `until`, or,
  // when keys of the host came first, their moment (after `from`, by
  // `until`), with the keys in *keys.
  virtual int64_t wait(int64_t from, int64_t until, std::vector<KeyEvent>* keys) = 0;
  // Whether keys of the host may come in a wait; without them a key wait
  // with no script's key left waits to the clock's end.
  virtual bool brings_keys() const { return false; }
  // The program polls, with no time passing; a pace that can be told to end
  // the run (a closed window) ends it here.
  virtual void poll() {}
  // The moment of the pace's own time at which the program reached `t`: a
  // retrace handed over later than a frame after it began was late.
  virtual int64_t shown_at(int64_t t) { return t; }
  // Program time moved over [from, to), the machine standing still.
  virtual void moved(int64_t /*from*/, int64_t /*to*/) {}
  // A key reached the machine at its moment.
  virtual void took(const ScriptedKey& /*key*/) {}
  // Before the program opens `name` for reading (Backend::await_file).
  virtual void await_file(std::string_view /*name*/) {}
};

class ProgramClock : public Backend {
 public:
  // The script's keys reach the machine at their moments; the run ends with
  // exit code 124 when the clock would pass end_ns.
  ProgramClock(Machine& m, ClockPace& pace, std::vector<ScriptedKey> script = {}, int64_t end_ns = kNever);

  int64_t now_ns() override { return now_; }
  void advance_to(int64_t t_ns) override;
  void await_input() override;
  void poll_input() override;
  void await_file(std::string_view name) override { pace_.await_file(name); }

  // The outputs of the retraces the clock passes are added here.
  RetraceSampler& retraces() { return retraces_; }
  // Each key handed to the machine so far, at its moment, in time order.
  const std::vector<ScriptedKey>& keys_taken() const { return taken_; }
  // Called when the program waits for a key, no key of the script is left
  // and the pace brings none, at that time, before the clock runs on to its end.
  std::function<void(int64_t now)> on_wait_without_keys;

 private:
  // The program's clock moves to t: the retraces begun before t show the
  // machine as it stands.
  void move_to(int64_t t_ns);
  // The program waits now: the retraces begun by now show the machine as it
  // stands.
  void hand_over_waiting();
  // The next step of a wait that began with `handed` retraces handed over:
  // the next retrace's start, or, once a retrace of this wait shows the
  // display as it stands, the first that shows another picture; a script's
  // next key; the clock's end.
  int64_t next_step(int64_t handed) const;
  // One step: time passes up to `until` or a host's key; keys due reach the
  // machine. True when a key did.
  bool step(int64_t until);
  // The script's keys due by now reach the machine; true when any did.
  bool deliver_script();
  void take(const KeyEvent& key);

  Machine& m_;
  ClockPace& pace_;
  std::vector<ScriptedKey> script_;
  size_t next_key_ = 0;
  int64_t end_;
  int64_t now_ = 0;
  std::vector<ScriptedKey> taken_;
  std::vector<KeyEvent> host_keys_;  // the pace's keys of one step
  RetraceSampler retraces_;
};

}  // namespace pc
