// The recorder's run loop.
#include "tools/record/record.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <unistd.h>

#include "main/program.h"
#include "platform/display.h"
#include "platform/headless/headless.h"
#include "platform/run.h"
#include "platform/whole_file.h"
#include "tools/record/frame_hash.h"
#include "tools/record/wav.h"

namespace loader {

namespace {

std::atomic<int> g_signal{0};

extern "C" void on_signal(int sig) { g_signal.store(sig); }

struct SignalGuard {
  struct sigaction old_int{}, old_term{};
  SignalGuard() {
    g_signal.store(0);
    struct sigaction sa{};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &old_int);
    sigaction(SIGTERM, &sa, &old_term);
  }
  ~SignalGuard() {
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
  }
};

std::string seconds_text(int64_t ns) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(ns) / pc::kNsPerSecond);
  return buf;
}

std::string default_run_folder() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

}  // namespace

bool parse_shot(const std::string& text, Shot* shot, std::string* error) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
    *error = "--shot '" + text + "' is not SECONDS:FILE.png";
    return false;
  }
  const std::string when = text.substr(0, colon);
  char* end = nullptr;
  const double s = std::strtod(when.c_str(), &end);
  if (end != when.c_str() + when.size() || !(s >= 0) || s > 1e6) {
    *error = "--shot '" + text + "': bad time";
    return false;
  }
  shot->seconds = s;
  shot->file = text.substr(colon + 1);
  return true;
}

int record(const RecordOptions& o) {
  std::string error;
  const auto keys = pc::parse_key_script(o.keys, &error);
  if (!keys) {
    std::fprintf(stderr, "loader-record: %s\n", error.c_str());
    return 2;
  }
  if (!(o.max_seconds > 0) || o.max_seconds > 1e6) {
    std::fprintf(stderr, "loader-record: --max-seconds must be a positive number of seconds\n");
    return 2;
  }
  const std::string folder = default_run_folder();
  const std::string program = o.program.empty() ? folder + "/loader" : o.program;
  const std::string dir = o.dir.empty() ? folder : o.dir;
  if (!std::filesystem::is_directory(dir)) {
    std::fprintf(stderr, "loader-record: --dir %s is not a folder\n", dir.c_str());
    return 2;
  }

  pc::Machine m;
  std::error_code ec;
  m.program_file = std::filesystem::absolute(program, ec).string();
  m.current_dir = dir;
  m.console = [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  };
  const int64_t end_ns = static_cast<int64_t>(o.max_seconds * pc::kNsPerSecond);
  pc::Headless backend(m, *keys, end_ns);
  m.backend = &backend;

  std::string trace_text;
  if (!o.trace.empty()) {
    m.trace = [&](std::string_view event) {
      const int64_t t = backend.now_ns();
      trace_text += seconds_text(t);
      trace_text += ' ';
      trace_text += event;
      trace_text += " retrace=" + std::to_string(pc::retraces_by(t)) + "\n";
    };
  }

  struct Pending {
    int64_t t_ns;
    std::string file;
  };
  std::vector<Pending> shots;
  for (const auto& s : o.shots) shots.push_back({static_cast<int64_t>(s.seconds * pc::kNsPerSecond + 0.5), s.file});
  std::stable_sort(shots.begin(), shots.end(), [](const auto& a, const auto& b) { return a.t_ns < b.t_ns; });
  size_t next_shot = 0;
  bool files_ok = true;
  auto take = [&](const Pending& p, int64_t t) {
    std::string why;
    if (!pc::write_png(p.file, pc::render(pc::snapshot(m), pc::retraces_by(t)), &why)) {
      std::fprintf(stderr, "loader-record: %s\n", why.c_str());
      files_ok = false;
    }
  };

  // Video frames: the display at every retrace, at 640x480 as a 4:3 monitor
  // shows every mode, numbered by retrace from 000000.
  int64_t next_frame = 0;
  bool frames_ok = !o.frames.empty();
  if (frames_ok) {
    std::filesystem::create_directories(o.frames, ec);
    if (!std::filesystem::is_directory(o.frames)) {
      std::fprintf(stderr, "loader-record: cannot make the frames folder %s\n", o.frames.c_str());
      return 2;
    }
  }
  pc::Image last_frame;
  std::string last_frame_file;
  auto frame = [&](int64_t t) {
    char name[32];
    std::snprintf(name, sizeof name, "/%06lld.png", static_cast<long long>(t / pc::kFrameNs));
    const std::string file = o.frames + name;
    auto img = pc::scale_nearest(pc::render(pc::snapshot(m), pc::retraces_by(t)), 640, 480);
    // A frame like the one before is the same file under a second name.
    std::error_code link_ec;
    std::filesystem::remove(file, link_ec);
    if (!last_frame_file.empty() && img.rgb == last_frame.rgb) {
      std::filesystem::create_hard_link(last_frame_file, file, link_ec);
      if (!link_ec) return;
    }
    std::string why;
    last_frame = std::move(img);
    last_frame_file = file;
    if (!pc::write_png(file, last_frame, &why, true)) {
      std::fprintf(stderr, "loader-record: %s\n", why.c_str());
      frames_ok = files_ok = false;
    }
  };

  // Frame hashes: a line for every retrace whose display differs from the one
  // before, so runs of still frames take one line.
  std::string hash_text;
  int64_t next_hash = 0;
  uint64_t last_hash = 0;
  auto hash_frame = [&](int64_t t) {
    const uint64_t h = frame_hash(pc::snapshot(m));
    if (t != 0 && h == last_hash) return;
    char line[48];
    std::snprintf(line, sizeof line, "%lld %016llx\n", static_cast<long long>(t / pc::kFrameNs),
                  static_cast<unsigned long long>(h));
    hash_text += line;
    last_hash = h;
  };

  // Each span's sound is rendered as the clock passes it.
  SoundRecording sound;
  backend.on_span = [&](int64_t from, int64_t to) {
    while (next_shot < shots.size() && shots[next_shot].t_ns < to) {
      if (shots[next_shot].t_ns >= from) take(shots[next_shot], shots[next_shot].t_ns);
      else take(shots[next_shot], from);
      ++next_shot;
    }
    for (; frames_ok && next_frame < to; next_frame += pc::kFrameNs)
      if (next_frame >= from) frame(next_frame);
    for (; !o.frame_hashes.empty() && next_hash < to; next_hash += pc::kFrameNs)
      if (next_hash >= from) hash_frame(next_hash);
    if (!o.wav.empty()) sound.record_until(to);
    if (const int sig = g_signal.load()) throw pc::Exit{128 + sig};
  };

  int code;
  {
    SignalGuard guard;
    code = pc::run_program(m, loader::program);
  }
  // Shots after the end show the last display.
  for (; next_shot < shots.size(); ++next_shot) take(shots[next_shot], std::max(shots[next_shot].t_ns, backend.now_ns()));
  if (!o.trace.empty() && !pc::write_whole_file(o.trace, trace_text, &error)) {
    std::fprintf(stderr, "loader-record: %s\n", error.c_str());
    files_ok = false;
  }
  if (!o.frame_hashes.empty() && !pc::write_whole_file(o.frame_hashes, hash_text, &error)) {
    std::fprintf(stderr, "loader-record: %s\n", error.c_str());
    files_ok = false;
  }
  if (!o.wav.empty() && !sound.write(o.wav, &error)) {
    std::fprintf(stderr, "loader-record: %s\n", error.c_str());
    files_ok = false;
  }
  if (!files_ok && code == 0) code = 2;
  return code;
}

}  // namespace loader
