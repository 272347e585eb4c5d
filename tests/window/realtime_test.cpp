// The window backend's program side on the real clock, against the recorder:
// the whole intro from F10 through the fade-in, one page and its red wipe,
// ESC held and the fade-out to the end screen, with a presenter that keeps
// every frame it is handed. The recorder then replays the keys as the
// window's program saw them, and every retrace the presenter was handed must
// be the recorder's, hash for hash.
//
// A busy machine can put the program side behind the recorder's schedule (a
// wake more than a frame late, a retrace missed while it worked); from there
// on the two runs go their own ways. That is allowed and counted, and the
// frames are compared up to that retrace.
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
#include "platform/run.h"
#include "platform/sdl/sdl_backend.h"
#include "tests/support/run_dir.h"
#include "tools/record/frame_hash.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using pc::kFrameNs;

constexpr int64_t kMs = 1'000'000;
constexpr int64_t kNoon = int64_t{12} * 3600 * pc::kNsPerSecond;  // the recorder's time of day at its start

// The window's backend, watched: the program's time as the recorder's
// virtual clock keeps it, on which the program's work between two waits takes
// no time. A retrace wait ends at its edge, a delay its length after the time
// the program read before it, a key wait when its key came. While the window
// waits for the edges the virtual clock would, the two runs stay in step.
class Watched final : public pc::Backend {
 public:
  explicit Watched(pc::SdlBackend& real) : real_(real) {}

  int64_t now_ns() override { return read_ = real_.now_ns(); }
  void advance_to(int64_t t_ns) override {
    const int64_t phase = t_ns % kFrameNs;
    const bool edge = phase == 0 || phase == pc::kRetracePulseNs;
    // Woken late or busy past a retrace, the window waits for a later one
    // than the virtual clock would: the runs part at that retrace.
    if (edge && t_ns > pc::next_retrace_start(program_) && apart_from_ < 0)
      apart_from_ = pc::next_retrace_start(program_);
    const int64_t end = edge ? t_ns : program_ + (t_ns - read_);
    in_ = In::kTimedWait;
    wait_from_ = program_;
    wait_end_ = end;
    real_.advance_to(t_ns);
    in_ = In::kWork;
    program_ = std::max(program_, end);
  }
  void await_input() override {
    in_ = In::kKeyWait;
    key_at_ = -1;
    real_.await_input();
    in_ = In::kWork;
    if (key_at_ >= 0) program_ = key_at_;
  }
  void poll_input() override { real_.poll_input(); }
  bool status_unchanged_waits(int64_t last_ns, int64_t now_ns) override {
    return real_.status_unchanged_waits(last_ns, now_ns);
  }

  // The program time of a key reaching the machine now, such that the
  // recorder's program gets it at the same point: in a timed wait, within
  // that wait; at a poll, at the end of the last wait; in a key wait, when
  // it came (the keys of one hand-over together).
  int64_t key_time() {
    switch (in_) {
      case In::kTimedWait:
        return std::min(wait_from_ + 1, wait_end_);
      case In::kKeyWait:
        if (key_at_ < 0) key_at_ = std::max(program_, real_.now_ns());
        return key_at_;
      case In::kWork:
        break;
    }
    return program_;
  }
  int64_t program_ns() const { return program_; }
  // The start of the first retrace at which the runs may differ; -1 while in step.
  int64_t apart_from() const { return apart_from_; }

 private:
  enum class In { kWork, kTimedWait, kKeyWait };
  pc::SdlBackend& real_;
  int64_t read_ = 0, program_ = 0;
  In in_ = In::kWork;
  int64_t wait_from_ = 0, wait_end_ = 0, key_at_ = -1;
  int64_t apart_from_ = -1;
};

// What the test keeps of one frame.
struct Seen {
  int mode;
  int64_t retrace, retraces, late;
  uint64_t hash;
  int min_red;  // lowest six-bit red among the colours on screen
};

Seen measure(const pc::Frame& f) {
  Seen s{f.screen.mode, f.retrace, f.retraces, f.late, loader::frame_hash(f.screen), 0};
  if (f.screen.mode != pc::kModeVga) return s;
  std::array<bool, 256> used{};
  for (int i = 0; i < pc::kVgaVisibleBytes; ++i) used[f.screen.vga[i]] = true;
  int min_red = 63;
  for (int c = 0; c < 256; ++c)
    if (used[c]) min_red = std::min<int>(min_red, f.screen.dac[c * 3]);
  s.min_red = min_red;
  return s;
}

struct KeySeen {
  int scan;
  bool make;
  int64_t t_ns;  // program time
};

std::string seconds(int64_t ns) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%lld.%09lld", static_cast<long long>(ns / pc::kNsPerSecond),
                static_cast<long long>(ns % pc::kNsPerSecond));
  return buf;
}

// The keys as a key script: each press with how long it was held.
std::string key_script(const std::vector<KeySeen>& keys) {
  const std::map<int, std::string> names = {{0x44, "F10"}, {0x01, "ESC"}, {0x1C, "ENTER"}};
  std::string script;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!keys[i].make) continue;
    int64_t hold = 50 * kMs;
    for (size_t j = i + 1; j < keys.size(); ++j)
      if (keys[j].scan == keys[i].scan && !keys[j].make) {
        hold = keys[j].t_ns - keys[i].t_ns;
        break;
      }
    if (!script.empty()) script += ',';
    script += names.at(keys[i].scan) + "@" + seconds(keys[i].t_ns) + "+" + seconds(hold);
  }
  return script;
}

// The recorder's --frame-hashes: the hash of each retrace's display, counted
// from 0, a line at each change.
std::map<int64_t, uint64_t> read_hashes(const fs::path& file) {
  std::map<int64_t, uint64_t> lines;
  std::ifstream in(file);
  int64_t n;
  std::string hex;
  while (in >> n >> hex) lines[n] = std::stoull(hex, nullptr, 16);
  return lines;
}

uint64_t hash_at(const std::map<int64_t, uint64_t>& lines, int64_t n) {
  auto it = lines.upper_bound(n);
  return it == lines.begin() ? 0 : std::prev(it)->second;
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

  // Keys go in a little after a retrace began: a program that goes on from
  // a key at once is then far from the next retrace whatever it does first.
  void key(uint8_t scan, uint16_t bios, bool make) {
    for (int64_t phase; (phase = backend_->now_ns() % kFrameNs) < 1 * kMs || phase > 4 * kMs;)
      std::this_thread::sleep_for(std::chrono::nanoseconds((kFrameNs - phase + 2 * kMs) % kFrameNs));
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

  // The program's trace: the keys it saw, and the show's random seed.
  void on_event(std::string_view event) {
    if (event.starts_with("key ")) {
      const int code = std::stoi(std::string(event.substr(4, 4)), nullptr, 16);
      keys_.push_back({code & 0x7F, (code & 0x80) == 0, watched_->key_time()});
    } else if (event == "irqmask 0x7A") {
      // The show has just seeded its random draws from the time of day; the
      // recorder's clock of the day runs on program time from noon. Seed them
      // anew from that time of day, in the middle of its hundredth.
      show_at_ = watched_->program_ns();
      const int64_t tod = (kNoon + show_at_) / (10 * kMs) * (10 * kMs) + 5 * kMs;
      m_.day_start_ns = tod - watched_->now_ns();
      pc::randomize();
    }
  }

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
  pc::SdlBackend* backend_ = nullptr;
  Watched* watched_ = nullptr;
  std::mutex ready_mu_;
  std::condition_variable ready_cv_;
  bool ready_ = false;
  std::vector<Seen> seen_;
  std::vector<KeySeen> keys_;
  int64_t show_at_ = -1;
};

TEST_F(RealTime, ThePresenterIsHandedTheRecordersFramesForTheSameKeys) {
  pc::SdlBackend backend(m_, shared_);
  Watched watched(backend);
  backend_ = &backend;
  watched_ = &watched;
  m_.backend = &watched;
  m_.trace = [this](std::string_view e) { on_event(e); };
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
  ASSERT_EQ(code, 0);

  // Every retrace was handed over once, in order.
  ASSERT_FALSE(seen_.empty());
  for (size_t i = 1; i < seen_.size(); ++i)
    ASSERT_EQ(seen_[i].retrace, seen_[i - 1].retrace + seen_[i - 1].retraces) << "frame " << i << "; " << why;

  // The recorder, with the keys the program saw.
  const std::string keys = key_script(keys_);
  testing_support::ScratchDir rec;
  fs::copy_file(dir_.file("apocalyp.669"), rec.file("apocalyp.669"));
  const fs::path hashes = rec.path / "hashes.txt", trace = rec.path / "trace.txt";
  const std::string cmd = std::string("'") + LOADER_RECORD + "' --program '" + LOADER_PROGRAM_FILE + "' --dir '" +
                          rec.path.string() + "' --keys " + keys + " --max-seconds 120 --frame-hashes '" +
                          hashes.string() + "' --trace '" + trace.string() + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  const auto recorded = read_hashes(hashes);
  ASSERT_FALSE(recorded.empty());

  const int64_t apart = watched.apart_from();
  // The test's reckoning of program time is the recorder's: the show began
  // at the same time, so its random draws are the same.
  if (apart < 0 || apart > show_at_) {
    std::ifstream in(trace);
    std::string line, show_line;
    while (std::getline(in, line))
      if (line.find(" irqmask 0x7A ") != std::string::npos) show_line = line;
    char at[32];
    std::snprintf(at, sizeof at, "%.6f", static_cast<double>(show_at_) / pc::kNsPerSecond);
    EXPECT_EQ(show_line.substr(0, show_line.find(' ')), at) << "the show began at another time in the recorder";
  }

  // Hash for hash, up to where the runs parted, if they did.
  const int64_t compare_to = apart < 0 ? pc::kNever : pc::retraces_by(apart - 1);  // counts below it
  int64_t compared = 0;
  for (const Seen& s : seen_) {
    if (s.retrace > compare_to) break;
    const int64_t last = std::min(s.retrace + s.retraces - 1, compare_to);
    for (int64_t r = s.retrace; r <= last; ++r, ++compared) {
      const uint64_t want = hash_at(recorded, r - 1);
      if (s.hash == want) continue;
      std::string where;
      for (int64_t d = -3; d <= 3; ++d)
        if (d != 0 && hash_at(recorded, r - 1 + d) == s.hash) where += " " + std::to_string(r - 1 + d);
      FAIL() << "retrace " << r - 1 << " (counted from 0) was handed " << std::hex << s.hash << ", the recorder showed "
             << want << std::dec << (where.empty() ? "" : "; the recorder showed it at retrace" + where)
             << "\nkeys: " << keys << "\n" << why;
    }
  }

  const int64_t last_retrace = seen_.back().retrace + seen_.back().retraces - 1;
  std::printf("[ compared ] %lld of %lld retraces hash for hash%s; %s\n", static_cast<long long>(compared),
              static_cast<long long>(last_retrace),
              apart < 0 ? "" : (" (the runs parted at " + seconds(apart) + " s)").c_str(), why.c_str());
  EXPECT_GT(compared, 0);
}

}  // namespace
