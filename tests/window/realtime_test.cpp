// The window backend's program side on the real clock: the whole intro from
// F10 through the fade-in, one page and its red wipe, ESC held and the
// fade-out, with a presenter that records every frame it is handed. Each
// retrace-paced effect must reach the presenter step by step, as the recorder
// shows it, not only its end state.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "main/program.h"
#include "platform/run.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/support/run_dir.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What the test keeps of one frame.
struct Seen {
  int mode;
  int64_t retrace, retraces;
  int64_t brightness;  // r+g+b summed over the picture, eight-bit units
  int min_red;     // lowest six-bit red among the colours on screen
};

Seen measure(const pc::Frame& f) {
  Seen s{f.screen.mode, f.retrace, f.retraces, 0, 0};
  if (f.screen.mode != pc::kModeVga) return s;
  std::array<int, 256> count{};
  for (int i = 0; i < pc::kVgaVisibleBytes; ++i) ++count[f.screen.vga[i]];
  int64_t sum = 0;
  int min_red = 63;
  for (int c = 0; c < 256; ++c) {
    if (!count[c]) continue;
    const auto* rgb = &f.screen.dac[c * 3];
    sum += int64_t{count[c]} * (pc::dac_to_8bit(rgb[0]) + pc::dac_to_8bit(rgb[1]) + pc::dac_to_8bit(rgb[2]));
    min_red = std::min<int>(min_red, rgb[0]);
  }
  s.brightness = sum;
  s.min_red = min_red;
  return s;
}

// Distinct values of a field over frames [from, to).
template <class F>
size_t distinct(const std::vector<Seen>& v, size_t from, size_t to, F field) {
  std::set<int64_t> s;
  for (size_t i = from; i < to && i < v.size(); ++i) s.insert(field(v[i]));
  return s.size();
}

class RealTime : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(LOADER_PROGRAM_FILE).parent_path() / "apocalyp.669", dir_.file("apocalyp.669"));
    m_.program_file = LOADER_PROGRAM_FILE;
    m_.current_dir = dir_.path.string();
    m_.console = [](std::string_view) {};
    shared_.frames.on_new_picture = [this] {
      std::lock_guard lock(ready_mu_);
      ready_ = true;
      ready_cv_.notify_all();
    };
  }

  void key(uint8_t scan, uint16_t bios, bool make) {
    std::lock_guard lock(shared_.mu);
    shared_.inbox.push_back(pc::KeyEvent{scan, make, make ? bios : uint16_t{0}});
    shared_.wake.notify_all();
  }

  // Waits up to limit for frames and keeps them; false once the program ended.
  bool collect(std::chrono::milliseconds limit) {
    {
      std::unique_lock lock(ready_mu_);
      ready_cv_.wait_for(lock, limit, [this] { return ready_; });
      ready_ = false;
    }
    bool done;
    {
      std::lock_guard lock(shared_.mu);
      done = shared_.program_done;
    }
    // Frames handed over before the end are in the ring by now.
    pc::Frame f;
    while (shared_.frames.take(&f)) seen_.push_back(measure(f));
    return !done;
  }

  std::string counts() {
    const pc::FrameRing::Counts c = shared_.frames.counts();
    std::ostringstream o;
    o << c.handed << " retraces handed over, " << c.late << " of them late by more than a frame, " << c.dropped
      << " dropped by a full hand-over ring";
    return o.str();
  }

  testing_support::ScratchDir dir_;
  pc::Machine m_;
  pc::SdlShared shared_;
  std::mutex ready_mu_;
  std::condition_variable ready_cv_;
  bool ready_ = false;
  std::vector<Seen> seen_;
};

TEST_F(RealTime, EveryRetraceOfTheFadesAndTheWipeReachesThePresenter) {
  pc::SdlBackend backend(m_, shared_);
  m_.backend = &backend;
  int code = -1;
  std::thread program([&] {
    code = pc::run_program(m_, loader::program);
    {
      std::lock_guard lock(shared_.mu);
      shared_.program_done = true;
    }
    shared_.frames.on_new_picture();
  });

  const auto start = std::chrono::steady_clock::now();
  const auto elapsed = [&] { return std::chrono::steady_clock::now() - start; };
  enum Step { kForm, kPicture, kWipeRising, kWipeFalling, kEscHeld, kEnd } step = kForm;
  auto step_since = start;
  bool running = true;
  while (running && elapsed() < 120s) {
    running = collect(20ms);
    const Seen* last = seen_.empty() ? nullptr : &seen_.back();
    const auto now = std::chrono::steady_clock::now();
    switch (step) {
      case kForm:  // the form is up: accept it
        if (elapsed() > 1s) {
          key(0x44, 0x4400, true);
          key(0x44, 0, false);
          step = kPicture;
        }
        break;
      case kPicture:  // the speech, then the show's first page
        if (last && last->mode == pc::kModeVga && last->min_red >= 32) step = kWipeRising;
        break;
      case kWipeRising:
        if (last && last->min_red < 8) step = kWipeFalling;
        break;
      case kWipeFalling:  // the wipe is over: hold ESC for a second
        if (last && last->min_red == 0) {
          key(0x01, 0x011B, true);
          step = kEscHeld;
          step_since = now;
        }
        break;
      case kEscHeld:
        if (now - step_since > 1s) {
          key(0x01, 0, false);
          step = kEnd;
          step_since = now;
        }
        break;
      case kEnd:  // the end screen waits for a fresh key
        if (last && last->mode != pc::kModeVga && now - step_since > 1s) {
          key(0x1C, 0x1C0D, true);
          key(0x1C, 0, false);
          step_since = now + 100s;
        }
        break;
    }
  }
  if (running) {
    std::lock_guard lock(shared_.mu);
    shared_.quit = true;
    shared_.wake.notify_all();
  }
  program.join();
  const std::string why = counts();
  ASSERT_EQ(step, kEnd) << "the run never got through the wipe; " << why;
  EXPECT_EQ(code, 0);

  // Every retrace was handed over once, in order.
  for (size_t i = 1; i < seen_.size(); ++i)
    ASSERT_EQ(seen_[i].retrace, seen_[i - 1].retrace + seen_[i - 1].retraces) << "frame " << i << "; " << why;

  // The fade-in: from the first picture frame to the first at full brightness.
  const auto first_vga = std::find_if(seen_.begin(), seen_.end(), [](const Seen& s) { return s.mode == pc::kModeVga; });
  ASSERT_NE(first_vga, seen_.end());
  const size_t fade_from = static_cast<size_t>(first_vga - seen_.begin());
  int64_t top = 0;
  for (size_t i = fade_from; i < fade_from + 200 && i < seen_.size(); ++i) top = std::max(top, seen_[i].brightness);
  size_t fade_to = fade_from;
  while (fade_to < seen_.size() && seen_[fade_to].brightness < top) ++fade_to;
  EXPECT_GE(distinct(seen_, fade_from, fade_to + 1, [](const Seen& s) { return s.brightness; }), 60u)
      << "the fade-in showed too few steps; " << why;
  for (size_t i = fade_from + 1; i <= fade_to; ++i)
    EXPECT_GE(seen_[i].brightness, seen_[i - 1].brightness) << "the fade-in darkened at frame " << i;

  // The wipe: the red floor rises through its steps to full and falls back.
  const auto full = std::find_if(seen_.begin(), seen_.end(), [](const Seen& s) { return s.mode == pc::kModeVga && s.min_red == 63; });
  ASSERT_NE(full, seen_.end()) << "no frame of the wipe reached full red; " << why;
  size_t rise = static_cast<size_t>(full - seen_.begin()), fall = rise;
  while (rise > 0 && seen_[rise - 1].min_red > 0) --rise;
  while (fall + 1 < seen_.size() && seen_[fall + 1].min_red > 0) ++fall;
  EXPECT_GE(distinct(seen_, rise, static_cast<size_t>(full - seen_.begin()) + 1, [](const Seen& s) { return s.min_red; }), 58u)
      << "the wipe's red rose in too few steps; " << why;
  EXPECT_GE(distinct(seen_, static_cast<size_t>(full - seen_.begin()), fall + 1, [](const Seen& s) { return s.min_red; }), 58u)
      << "the wipe's red fell back in too few steps; " << why;

  // The fade-out: the last picture frames before text mode fall to black.
  const auto text = std::find_if(full, seen_.end(), [](const Seen& s) { return s.mode != pc::kModeVga; });
  ASSERT_NE(text, seen_.end()) << "the end screen never came";
  const size_t last_vga = static_cast<size_t>(text - seen_.begin()) - 1;
  EXPECT_EQ(seen_[last_vga].brightness, 0) << "the picture was not black before text mode";
  EXPECT_GE(distinct(seen_, last_vga > 80 ? last_vga - 80 : 0, last_vga + 1, [](const Seen& s) { return s.brightness; }), 60u)
      << "the fade-out showed too few steps; " << why;
}

}  // namespace
