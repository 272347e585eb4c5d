// The page's program clock: program time follows the browser's clock, one
// step at a time, and never runs ahead of it. A step taken late still lands
// on its own time, so a retrace wait woken a few milliseconds late by the
// browser's timers sees the retrace it waited for. When the page falls far
// behind (a hidden tab, a long stall) the machine holds still for that span
// instead of racing through it afterwards, and so it does while the page
// holds it (a file still on its way, the sound still starting).
#pragma once

#include <algorithm>
#include <cstdint>

namespace pc {

class PageClock {
 public:
  // A step reached more than this late moves the clock's origin.
  static constexpr int64_t kMaxLagNs = 250'000'000;

  int64_t now_ns() const { return now_ns_; }
  // How long the browser must wait, at browser time real_ns, before the
  // program may reach t_ns; 0 when it may now.
  int64_t wait_ns(int64_t t_ns, int64_t real_ns) const;
  // The program reaches t_ns (not before now) at browser time real_ns.
  void arrive(int64_t t_ns, int64_t real_ns);
  // Program time of a browser time, for events stamped by the page.
  int64_t program_time(int64_t real_ns) const { return real_ns - held_ns_; }
  // Browser time the machine has held still.
  int64_t held_ns() const { return held_ns_; }
  // The machine stood still for span_ns of browser time (waiting for a file
  // or for the sound to start): program time goes on from where it was.
  void hold(int64_t span_ns) { held_ns_ += std::max<int64_t>(0, span_ns); }

 private:
  int64_t now_ns_ = 0;
  int64_t held_ns_ = 0;
};

}  // namespace pc
