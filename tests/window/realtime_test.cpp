// The window backend's program side in real time, against the recorder: the
// whole intro from F10 through the fade-in, one page and its red wipe, ESC
// held and the fade-out to the end screen, with a presenter that keeps every
// frame it is handed, the program on a thread of its own or on the
// presenter's (each of its waits then serves the presenter, as in a window
// drawn by the CPU). The recorder then replays the run as the backend kept
// it (each key at its moment of the program's clock, and the time of day the
// run began), and every retrace the presenter was handed must be the
// recorder's, hash for hash: the program's clock is the recorder's, however
// busy the machine, so the two runs never part.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "main/program.h"
#include "platform/input/key_script.h"
#include "platform/pc/run.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/window_run.h"
#include "tests/support/frame_hashes.h"
#include "tests/support/run_dir.h"
#include "platform/screen/frame_hash.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int64_t kMs = 1'000'000;

// What the test keeps of one frame.
struct Seen {
  int mode;
  int64_t retrace, retraces, late;
  uint64_t hash;
  int min_red;  // lowest six-bit red among the colours on screen
};

Seen measure(const pc::Frame& f) {
  Seen s{f.screen.mode, f.retrace, f.retraces, f.late, pc::frame_hash(f.screen), 0};
  if (f.screen.mode != pc::kModeVga) return s;
  std::array<bool, 256> used{};
  for (int i = 0; i < pc::kVgaVisibleBytes; ++i) used[f.screen.vga[i]] = true;
  int min_red = 63;
  for (int c = 0; c < 256; ++c)
    if (used[c]) min_red = std::min<int>(min_red, f.screen.dac[c * 3]);
  s.min_red = min_red;
  return s;
}

std::string seconds(int64_t ns) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%lld.%09lld", static_cast<long long>(ns / pc::kNsPerSecond),
                static_cast<long long>(ns % pc::kNsPerSecond));
  return buf;
}

// The parameter: the program runs on the presenter's thread.
class RealTime : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(LOADER_PROGRAM_FILE).parent_path() / "apocalyp.669", dir_.file("apocalyp.669"));
    m_.program_file = LOADER_PROGRAM_FILE;
    m_.current_dir = dir_.path.string();
    m_.console = [](std::string_view) {};
  }

  // Wakes collect(): a new picture was handed over.
  void wake() {
    std::lock_guard lock(ready_mu_);
    ready_ = true;
    ready_cv_.notify_all();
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
    take_frames();
    return !done;
  }

  void take_frames() {
    std::unique_ptr<pc::Frame> f;
    while (shared_.frames.take(&f)) seen_.push_back(measure(*f));
  }

  // The user: through the form, the speech and the show's first page and its
  // wipe, ESC held, then a fresh key on the end screen.
  void drive() {
    const Seen* last = seen_.empty() ? nullptr : &seen_.back();
    const auto now = std::chrono::steady_clock::now();
    switch (step_) {
      case kForm:  // the form is up: accept it
        if (now - start_ > 1s) {
          key(0x44, 0x4400, true);
          key(0x44, 0, false);
          step_ = kPicture;
        }
        break;
      case kPicture:  // the speech, then the show's first page
        if (last && last->mode == pc::kModeVga && last->min_red >= 32) step_ = kWipeRising;
        break;
      case kWipeRising:
        if (last && last->min_red < 8) step_ = kWipeFalling;
        break;
      case kWipeFalling:  // the wipe is over: hold ESC for a second
        if (last && last->min_red == 0) {
          key(0x01, 0x011B, true);
          step_ = kEscHeld;
          step_since_ = now;
        }
        break;
      case kEscHeld:
        if (now - step_since_ > 1s) {
          key(0x01, 0, false);
          step_ = kEnd;
          step_since_ = now;
        }
        break;
      case kEnd:  // the end screen waits for a fresh key
        if (last && last->mode != pc::kModeVga && now - step_since_ > 1s) {
          key(0x1C, 0x1C0D, true);
          key(0x1C, 0, false);
          step_since_ = now + 100s;
        }
        break;
    }
  }

  void quit() {
    std::lock_guard lock(shared_.mu);
    shared_.quit = true;
    shared_.wake.notify_all();
  }

  bool out_of_time() const { return std::chrono::steady_clock::now() - start_ > 120s; }

  std::string counts() {
    const pc::FrameRing::Counts c = shared_.frames.counts();
    std::ostringstream o;
    o << c.handed << " retraces handed over, " << c.late << " of them late by a frame or more, " << c.dropped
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
  enum Step { kForm, kPicture, kWipeRising, kWipeFalling, kEscHeld, kEnd } step_ = kForm;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), step_since_ = start_;
};

TEST_P(RealTime, ThePresenterIsHandedTheRecordersFramesForTheSameKeys) {
  // A time of day of its own, in the middle of a hundredth.
  m_.day_start_ns = (int64_t{8} * 3600 + 17 * 60 + 3) * pc::kNsPerSecond + 125 * kMs + 5 * kMs;
  int code = -1;
  start_ = step_since_ = std::chrono::steady_clock::now();
  // A turn of the window's side. On the presenter's thread each wait of the
  // program serves it for at most 20 ms, then the frames are taken and the
  // keys due given; on a thread of its own it waits up to 20 ms for frames.
  pc::WindowRun::Turn turn;
  if (GetParam()) {
    turn = [&](int64_t timeout_ns) {
      const std::chrono::nanoseconds most = 20ms;
      std::this_thread::sleep_for(timeout_ns < 0 ? most : std::min(most, std::chrono::nanoseconds(timeout_ns)));
      take_frames();
      drive();
      if (out_of_time()) quit();
    };
  } else {
    turn = [&](int64_t) {
      collect(20ms);
      drive();
      if (out_of_time()) quit();
    };
  }
  pc::WindowRun window(m_, shared_,
                       GetParam() ? pc::WindowRun::Threads::kWindows : pc::WindowRun::Threads::kProgramsOwn, turn,
                       [this] { wake(); });
  loader::reset_program();  // the test's other run may have come first in this process
  code = window.run(loader::program);
  take_frames();
  const std::string why = counts();
  ASSERT_EQ(step_, kEnd) << "the run never got through the wipe; " << why;
  ASSERT_EQ(code, 0);

  // Every retrace was handed over once, in order.
  ASSERT_FALSE(seen_.empty());
  for (size_t i = 1; i < seen_.size(); ++i)
    ASSERT_EQ(seen_[i].retrace, seen_[i - 1].retrace + seen_[i - 1].retraces) << "frame " << i << "; " << why;

  // The recorder, with the run as the backend kept it.
  pc::RunScript run;
  {
    std::lock_guard lock(shared_.mu);
    run.keys = shared_.keys_seen;
  }
  run.day_start_ns = m_.day_start_ns;
  const std::string keys = pc::format_run_script(run, {"the real-time test's run"});
  testing_support::ScratchDir rec;
  fs::copy_file(dir_.file("apocalyp.669"), rec.file("apocalyp.669"));
  const fs::path hashes = rec.path / "hashes.txt", keys_file = rec.path / "run.keys";
  std::ofstream(keys_file) << keys;
  const std::string cmd = std::string("'") + LOADER_RECORD + "' --program '" + LOADER_PROGRAM_FILE + "' --dir '" +
                          rec.path.string() + "' --keys-file '" + keys_file.string() +
                          "' --max-seconds 120 --frame-hashes '" + hashes.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const auto recorded = testing_support::read_frame_hashes(hashes.string());
  ASSERT_FALSE(recorded.empty());

  // Hash for hash, every retrace handed over.
  int64_t compared = 0;
  for (const Seen& s : seen_) {
    for (int64_t r = s.retrace; r <= s.retrace + s.retraces - 1; ++r, ++compared) {
      const uint64_t want = testing_support::hash_at(recorded, r - 1);
      if (s.hash == want) continue;
      std::string where;
      for (int64_t d = -3; d <= 3; ++d)
        if (d != 0 && testing_support::hash_at(recorded, r - 1 + d) == s.hash) where += " " + std::to_string(r - 1 + d);
      FAIL() << "retrace " << r - 1 << " (counted from 0) was handed " << std::hex << s.hash << ", the recorder showed "
             << want << std::dec << (where.empty() ? "" : "; the recorder showed it at retrace" + where) << "\nkeys:\n"
             << keys << "\n"
             << why;
    }
  }

  const int64_t last_retrace = seen_.back().retrace + seen_.back().retraces - 1;
  std::printf("[ compared ] %lld of %lld retraces hash for hash, the run ending at %s s; %s\n",
              static_cast<long long>(compared), static_cast<long long>(last_retrace),
              seconds(shared_.program_ns).c_str(), why.c_str());
  EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Program, RealTime, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "OnThePresentersThread" : "OnItsOwnThread";
                         });

}  // namespace
