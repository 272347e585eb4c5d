// The retrace: which display each retrace of the monitor shows, decided in one
// place for every output (the window, the page's canvas, a recording).
//
// A retrace shows the machine as it stands when the program first waits at or
// after the retrace began: a retrace wait, a delay or a key wait (a poll is
// none: on the recorder's clock no time passes in it). The program's work
// between two waits is never seen half done. A backend calls
// the sampler each time the program waits; the sampler hands every retrace
// begun by then, once and in order, to its outputs, with runs of retraces that
// show the same picture joined into one frame.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/screen/display.h"
#include "platform/pc/pc.h"

namespace pc {

// The display as it stood at one or more retraces in a row.
struct Frame {
  Screen screen;
  int64_t retrace = 0;   // the count of retraces begun at the first of them (pc.h: retrace_number)
  int64_t retraces = 1;  // how many retraces in a row it stood for
  // Of them, how many were late: their picture reached the outputs a frame or
  // more after they began, so a monitor showed an older one at them. A
  // retrace that continues the picture before it is late only if that
  // picture itself came a frame or more after it began: a run of still
  // retraces handed over together, long after they began, is not late.
  int64_t late = 0;
};

// The count of retraces begun at the last retrace a frame stood for.
inline int64_t last_retrace(const Frame& f) { return f.retrace + f.retraces - 1; }

constexpr int64_t kNever = std::numeric_limits<int64_t>::max();

// Where the sampler's pictures go: the window's frame ring, the canvas, a
// recording's frames, hashes and shots. An output overrides what it needs.
struct DisplayOutput {
  virtual ~DisplayOutput() = default;
  // One picture: every retrace of f shows the same picture (in text modes,
  // one blink and cursor phase). joins: the retrace before f showed that
  // picture too, so f continues the frame before it.
  virtual void frame(const Frame& /*f*/, bool /*joins*/) {}
  // For outputs that want the display at given times (shots): the earliest
  // time still wanted, kNever for none.
  virtual int64_t next_time() const { return kNever; }
  // The display stood still over the times after `after` up to and including
  // `through`; called when next_time() falls in them.
  virtual void held(const Screen& /*s*/, int64_t /*after*/, int64_t /*through*/) {}
  // The run ended at time t with this display: f is the first retrace begun
  // at or after t, which a monitor goes on showing.
  virtual void ended(const Frame& /*f*/, int64_t /*t*/) {}
};

class RetraceSampler {
 public:
  RetraceSampler();
  ~RetraceSampler();
  RetraceSampler(const RetraceSampler&) = delete;
  RetraceSampler& operator=(const RetraceSampler&) = delete;

  // Outputs are handed frames in the order they were added; they must outlive
  // the sampler's use.
  void add(DisplayOutput* out);

  // The program waits at time now with the machine's display as it stands:
  // every retrace begun at or before `through` and not handed over yet shows
  // it. Late retraces (see Frame) are counted against now, the time a new
  // picture reaches the outputs.
  void hand_over(const Machine& m, int64_t through, int64_t now);
  // The program ended at time t: the display stands from then on.
  void end(const Machine& m, int64_t t);

  // Retraces handed over so far (the count of the last one).
  int64_t handed() const { return handed_; }
  // While the machine's display stays as it was at the last hand-over: the
  // start of the first retrace not handed over yet that would show another
  // picture than the last one handed (a new blink or cursor phase in text
  // modes), kNever when none would (mode 13h, or nothing handed yet).
  int64_t next_picture_start() const;

 private:
  bool time_wanted(int64_t through) const;

  std::vector<DisplayOutput*> outputs_;
  int64_t handed_ = 0;
  int64_t through_ = -1;         // the last time handed over
  std::unique_ptr<Frame> next_;  // the display being looked at
  std::unique_ptr<Frame> last_;  // the frame handed last
  bool have_last_ = false;
  int64_t picture_came_ = 0;  // when last_'s picture first reached the outputs
};

}  // namespace pc
