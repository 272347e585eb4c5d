// The recorder: checks the options and outputs, runs the program on the
// virtual clock, and feeds the outputs: the display's (shots, frames, frame
// hashes) through the clock's retrace sampler, the sound span by span.
#include "tools/record/record.h"

#include <sched.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "host/console.h"
#include "host/intro_files.h"
#include "host/png_file.h"
#include "host/self.h"
#include "host/whole_file.h"
#include "main/program.h"
#include "music/kit.h"
#include "platform/display.h"
#include "platform/frame_hash.h"
#include "platform/key_script.h"
#include "platform/headless/headless.h"
#include "platform/retrace.h"
#include "platform/run.h"
#include "platform/run_folder.h"
#include "tools/record/frames.h"
#include "tools/record/scenes.h"
#include "tools/record/signals.h"
#include "tools/record/trace.h"
#include "tools/record/video/display_video.h"
#include "tools/record/video/video_file.h"
#include "tools/record/wav.h"

namespace loader {

namespace {

// ---- messages ----------------------------------------------------------------------

// The progress line on a terminal: rewritten in place, cleared before any
// other line so the two never mix.
class Progress {
 public:
  explicit Progress(bool on) : on_(on) {}
  ~Progress() { clear(); }

  void show(int64_t t_ns, int64_t end_ns, int64_t frames) {
    if (!on_) return;
    const int64_t now = monotonic_ns();
    if (now < next_ns_) return;
    next_ns_ = now + 200'000'000;
    std::fprintf(stderr, "\rloader-record: %.1f s of %.0f s", static_cast<double>(t_ns) / pc::kNsPerSecond,
                 static_cast<double>(end_ns) / pc::kNsPerSecond);
    if (frames >= 0) std::fprintf(stderr, ", %lld frames", static_cast<long long>(frames));
    std::fputs("\033[K", stderr);
    std::fflush(stderr);
    shown_ = true;
  }
  void clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
    next_ns_ = 0;
  }

 private:
  static int64_t monotonic_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t{ts.tv_sec} * pc::kNsPerSecond + ts.tv_nsec;
  }
  bool on_;
  bool shown_ = false;
  int64_t next_ns_ = 0;
};

// A line of the recorder's own on stderr; what it quotes from the command
// line or a file is shown escaped.
void say(const std::string& line) { std::fprintf(stderr, "loader-record: %s\n", pc::printable(line).c_str()); }

// ---- options check -----------------------------------------------------------------

struct Plan {
  std::vector<pc::ScriptedKey> keys;
  std::optional<int64_t> day_start_ns;  // the time of day the run began, when the script says
  int64_t end_ns = 0;
  bool end_saved = false;  // end_ns is the key file's stop=, where the run was saved
  ScriptSource source;     // the key script as given, for advice in its own syntax
  bool stdout_taken = false;  // an output goes to standard output: the program's lines go to stderr
  std::string program;
  video::VideoSettings video;
};

// The cores this process may run on (taskset, a container's CPU set), not
// all the machine has.
unsigned usable_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::max(std::thread::hardware_concurrency(), 1u);
}

bool check_video(const RecordOptions& o, video::VideoSettings* settings, std::string* error) {
  if (!video::parse_size(o.video_size, settings, error)) return false;
  const auto rate = video::parse_rate(o.video_fps, error);
  if (!rate) return false;
  settings->rate = *rate;
  if (o.video.empty()) return true;
  const auto container = video::choose_container(o.video, o.video_format, error);
  if (!container) return false;
  settings->container = *container;
  // The encoders share the cores with the run's own thread, as many at
  // once as the video's memory allows.
  return video::plan_encoders(settings, static_cast<int>(std::min(usable_cores(), 64u)), error);
}

// What an output's path names, so two names of one file compare equal: the
// file's identity where it exists (the kernel's answer, through every link,
// so /dev/stdout and /proc/self/fd/1 are what standard output is), else the
// folder's and the name. Devices (/dev/null, a terminal) are empty: any
// number of outputs may share one. "-" is standard output.
std::string identity_of(const struct stat& st) {
  if (S_ISCHR(st.st_mode)) return "";
  return "file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

std::string name_identity(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path p = fs::absolute(path, ec);
  return "name " + (fs::weakly_canonical(p.parent_path(), ec) / p.filename()).string();
}

std::string output_identity(const std::string& path) {
  struct stat st {};
  if (path == "-") return fstat(STDOUT_FILENO, &st) == 0 ? identity_of(st) : "";
  if (stat(path.c_str(), &st) == 0) return identity_of(st);
  return name_identity(pc::output_target(path));
}

// A folder's identity, whether it exists yet or not.
std::string folder_identity(const std::string& dir) {
  struct stat st {};
  if (stat(dir.c_str(), &st) == 0) return identity_of(st);
  std::error_code ec;
  std::string name = std::filesystem::weakly_canonical(std::filesystem::absolute(dir, ec), ec).string();
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return "folder " + name;
}

// A name --frames gives a frame: digits, six at least, and ".png".
bool frame_name(const std::string& name) {
  const size_t digits = name.size() >= 4 ? name.size() - 4 : 0;
  return digits >= 6 && name.compare(digits, 4, ".png") == 0 &&
         std::all_of(name.begin(), name.begin() + static_cast<long>(digits), [](char c) { return c >= '0' && c <= '9'; });
}

struct NamedOutput {
  std::string option, path;
};

std::string named(const NamedOutput& out) { return out.option + " " + out.path; }

// Two outputs to one file would lose one of them: refused before the run.
// So are an output among the names of the frames folder's frames, and two
// outputs to standard output however it is named.
bool outputs_apart(const RecordOptions& o, std::string* error) {
  std::vector<NamedOutput> outputs;
  for (const auto& [option, path] :
       {std::pair{"--trace", o.trace}, {"--wav", o.wav}, {"--frame-hashes", o.frame_hashes}, {"--video", o.video},
        {"--frames", o.frames}})
    if (!path.empty()) outputs.push_back({option, path});
  for (const Shot& s : o.shots) outputs.push_back({"--shot", s.file});
  const std::string standard_output = output_identity("-");
  std::map<std::string, size_t> seen;
  for (size_t i = 0; i < outputs.size(); ++i) {
    const std::string id = output_identity(outputs[i].path);
    if (id.empty()) continue;
    const auto [it, fresh] = seen.emplace(id, i);
    if (fresh) continue;
    const NamedOutput& first = outputs[it->second];
    *error = id == standard_output
                 ? named(first) + " and " + named(outputs[i]) + " both write to standard output: give each output "
                                                                "its own"
                 : named(first) + " and " + named(outputs[i]) + " are the same file: give each output its own";
    return false;
  }
  if (o.frames.empty()) return true;
  const std::string frames = folder_identity(o.frames);
  for (const NamedOutput& out : outputs) {
    if (out.option == "--frames" || out.path == "-") continue;
    const std::filesystem::path target = pc::output_target(out.path);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    if (frame_name(target.filename().string()) && folder_identity(folder) == frames) {
      *error = named(out) + " is where --frames " + o.frames + " writes a frame: give each output its own";
      return false;
    }
  }
  return true;
}

// An output named by a path that is standard output (/dev/stdout,
// /proc/self/fd/1) is written as "-" is: in place, with the program's text
// lines on stderr.
void take_standard_output_names(RecordOptions* o) {
  const std::string standard_output = output_identity("-");
  if (standard_output.empty()) return;
  for (std::string* path : {&o->trace, &o->wav, &o->video, &o->frame_hashes})
    if (!path->empty() && *path != "-" && output_identity(*path) == standard_output) *path = "-";
}

bool check_options(RecordOptions& o, Plan* plan) {
  std::string error;
  if (!o.keys.empty() && !o.keys_file.empty()) {
    say("give --keys or --keys-file, not both");
    return false;
  }
  auto keys = o.keys_file.empty() ? pc::parse_run_script(o.keys, &error) : pc::read_run_script(o.keys_file, &error);
  if (!keys) {
    say(o.keys_file.empty() ? error : "--keys-file " + error);
    return false;
  }
  if (!(o.max_seconds > 0) || o.max_seconds > 1e6) {
    say("--max-seconds must be a positive number of seconds");
    return false;
  }
  if (!check_video(o, &plan->video, &error)) {
    say(error);
    return false;
  }
  if ((o.trace == "-") + (o.wav == "-") + (o.video == "-") > 1) {
    say("only one of --trace, --wav and --video can go to standard output");
    return false;
  }
  if (!outputs_apart(o, &error)) {
    say(error);
    return false;
  }
  take_standard_output_names(&o);
  plan->stdout_taken = o.trace == "-" || o.wav == "-" || o.video == "-" || o.frame_hashes == "-";
  const std::string standard_output = output_identity("-");
  for (const Shot& shot : o.shots)
    plan->stdout_taken |= !standard_output.empty() && output_identity(shot.file) == standard_output;
  plan->keys = std::move(keys->keys);
  plan->source = {o.keys, o.keys_file};
  plan->day_start_ns = keys->day_start_ns;
  // A saved run ends where it was saved, unless told otherwise.
  plan->end_saved = keys->stop_ns && !o.max_seconds_given;
  plan->end_ns = plan->end_saved ? *keys->stop_ns : static_cast<int64_t>(o.max_seconds * pc::kNsPerSecond);
  std::error_code ec;
  const std::string program = o.program.empty() ? pc::find_intro_files(pc::own_folder()).program_file : o.program;
  plan->program = std::filesystem::absolute(program, ec).string();
  return true;
}

// ---- the outputs -------------------------------------------------------------------

// Shots in time order: a shot shows the display the machine held at its time,
// and shots after the end the display the run left.
class Shots final : public pc::DisplayOutput {
 public:
  explicit Shots(std::vector<Shot> shots) : shots_(std::move(shots)) {
    std::stable_sort(shots_.begin(), shots_.end(), [](const Shot& a, const Shot& b) { return a.t_ns < b.t_ns; });
  }
  bool check(std::string* error) const {
    for (const Shot& s : shots_)
      if (!pc::check_output(s.file, error)) return false;
    return true;
  }
  bool any() const { return !shots_.empty(); }
  int64_t next_time() const override { return next_ < shots_.size() ? shots_[next_].t_ns : pc::kNever; }
  void held(const pc::Screen& screen, int64_t after, int64_t through) override {
    for (; next_ < shots_.size() && shots_[next_].t_ns <= through; ++next_)
      take(screen, shots_[next_], std::max(shots_[next_].t_ns, after + 1));
  }
  void ended(const pc::Frame& f, int64_t t) override {
    for (; next_ < shots_.size(); ++next_) take(f.screen, shots_[next_], std::max(shots_[next_].t_ns, t));
  }
  bool ok() const { return ok_; }

 private:
  void take(const pc::Screen& screen, const Shot& s, int64_t t) {
    std::string why;
    std::vector<uint8_t> png;
    if (!pc::encode_png(pc::render(screen, pc::retraces_by(t)), &png, &why, s.file) ||
        !pc::write_whole_file(s.file, png, &why, StopSignals::flag())) {
      // A shot given up because the run is stopping leaves the exit code to the signal.
      if (StopSignals::caught()) return;
      say(why);
      ok_ = false;
    }
  }
  std::vector<Shot> shots_;
  size_t next_ = 0;
  bool ok_ = true;
};

bool make_frames_folder(const std::string& folder, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!std::filesystem::is_directory(folder)) {
    *error = "cannot make the frames folder " + folder;
    return false;
  }
  return pc::check_output(folder + "/" + FrameWriter::file_name(0), error);
}

// Frame hashes: a line "RETRACE HASH" for every retrace whose display
// differs from the one before, so runs of still frames take one line; the
// last line is the display the run left, at the first retrace after its end
// (what a monitor goes on showing: text written last, say). Written as the
// run goes, a block at a time, so memory stays flat however long the run.
class FrameHashes final : public pc::DisplayOutput {
 public:
  bool open(const std::string& path, std::string* error) {
    out_.stop_on(StopSignals::flag());
    if (path != "-") return out_.open(path, error);
    out_.open_stdout();
    return true;
  }
  bool interrupted() const { return out_.interrupted(); }
  bool is_open() const { return out_.is_open(); }
  bool failed() const { return !error_.empty(); }
  void frame(const pc::Frame& f, bool) override { add(f.retrace - 1, f.screen); }
  void ended(const pc::Frame& f, int64_t) override { add(f.retrace - 1, f.screen); }
  bool finish(std::string* error) {
    if (!failed()) flush();
    if (failed()) {
      *error = error_;
      return false;
    }
    return out_.commit(error);
  }

 private:
  static constexpr size_t kBlock = size_t{1} << 16;

  void add(int64_t n, const pc::Screen& screen) {
    const uint64_t h = pc::frame_hash(screen);
    if (n != 0 && h == last_) return;
    char line[48];
    std::snprintf(line, sizeof line, "%lld %016llx\n", static_cast<long long>(n), static_cast<unsigned long long>(h));
    text_ += line;
    last_ = h;
    if (text_.size() >= kBlock && !failed()) flush();
  }
  void flush() {
    if (!out_.write(std::span(reinterpret_cast<const uint8_t*>(text_.data()), text_.size()), &error_) &&
        error_.empty())
      error_ = "cannot write " + out_.name();
    text_.clear();
  }

  pc::OutputFile out_;
  std::string text_;
  std::string error_;  // the write that failed
  uint64_t last_ = 0;
};

// Video frames: the display at every retrace, at 640x480 as a 4:3 monitor
// shows every mode, numbered by retrace from 0. A picture is drawn once and
// handed on for each retrace it stood for.
class VideoFrames final : public pc::DisplayOutput {
 public:
  // each: called before every frame with the time of its retrace.
  VideoFrames(std::unique_ptr<FrameWriter> writer, std::function<void(int64_t)> each)
      : writer_(std::move(writer)), each_(std::move(each)) {}
  FrameWriter& writer() { return *writer_; }
  void frame(const pc::Frame& f, bool joins) override {
    if (writer_->failed()) return;
    for (int64_t r = f.retrace; r <= pc::last_retrace(f); ++r) {
      each_((r - 1) * pc::kFrameNs);
      if (r == f.retrace && !(joins && added_))
        writer_->add(r - 1,
                     pc::scale_nearest(pc::render_indexed(f.screen, r), FrameWriter::kWidth, FrameWriter::kHeight));
      else
        writer_->add_same(r - 1);
      added_ = true;
    }
  }

 private:
  std::unique_ptr<FrameWriter> writer_;
  std::function<void(int64_t)> each_;
  bool added_ = false;  // a picture went to the writer
};

int encoder_threads() { return static_cast<int>(std::clamp(usable_cores(), 1u, 16u)); }

// Everything a run writes, opened before it starts and fed span by span.
class Recording {
 public:
  Recording(const RecordOptions& o, const Plan& plan) : o_(o), plan_(plan), shots_(o.shots), progress_(o.progress) {}

  bool open() {
    std::string error;
    const auto* stop = StopSignals::flag();
    trace_.stop_on(stop);
    wav_.stop_on(stop);
    if (!shots_.check(&error) || (!o_.trace.empty() && !trace_.open(o_.trace, &error)) ||
        (!o_.wav.empty() && !wav_.open(o_.wav, &error)) ||
        (!o_.frame_hashes.empty() && !hashes_.open(o_.frame_hashes, &error)) ||
        (!o_.frames.empty() && !make_frames_folder(o_.frames, &error))) {
      if (!StopSignals::caught()) say(error);
      return false;
    }
    if (!o_.video.empty()) {
      if (!video_.open(o_.video, plan_.video, stop, &error)) {
        if (!StopSignals::caught()) say(error);
        return false;
      }
      video_out_ = std::make_unique<video::VideoOutput>(video_, plan_.video.rate, [this](int64_t t) {
        stop_if_signalled();
        keep_sound_with(t);
        if (!frames_) progress_.show(t, plan_.end_ns, video_.frames());
      });
    }
    if (!o_.frames.empty())
      frames_ = std::make_unique<VideoFrames>(std::make_unique<FrameWriter>(o_.frames, encoder_threads()),
                                              [this](int64_t t) {
                                                stop_if_signalled();
                                                progress_.show(t, plan_.end_ns, frames_->writer().written());
                                              });
    return true;
  }

  // Wires the machine and the clock to the outputs.
  void attach(pc::Machine& m, pc::Headless& clock) {
    m_ = &m;
    clock_ = &clock;
    const bool stdout_taken = plan_.stdout_taken;
    m.console = [this, stdout_taken](std::string_view line) {
      progress_.clear();
      if (stdout_taken) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
      else pc::console_to_stdout(line);
    };
    if (trace_.is_open()) m.trace = [this](std::string_view event) { trace_.add(clock_->now_ns(), event); };
    if (shots_.any()) clock.retraces().add(&shots_);
    if (frames_) clock.retraces().add(frames_.get());
    if (hashes_.is_open()) clock.retraces().add(&hashes_);
    if (video_out_) clock.retraces().add(video_out_.get());
    clock.on_span = [this](int64_t from, int64_t to) { span(from, to); };
    clock.on_wait_without_keys = [this](int64_t now) { note_key_wait(now); };
  }

  // Writes what is left; returns the exit code for a run that ended with code.
  int finish(int code) {
    if (code == 124 && !StopSignals::caught()) note_clock_ran_out();
    clock_->retraces().end(*m_, clock_->now_ns());
    bool ok = shots_.ok();
    std::string error;
    if (frames_ && !frames_->writer().finish(&error)) ok = report(error, false);
    if (!o_.trace.empty() && !trace_.finish(&error)) ok = report(error, trace_.interrupted());
    if (!o_.frame_hashes.empty() && !hashes_.finish(&error)) ok = report(error, hashes_.interrupted());
    sound_.finish_format();
    if (!wav_failed_ && !o_.wav.empty()) {
      start_wav();
      if (!wav_.finish(&error)) ok = report(error, wav_.interrupted());
    }
    if (video_out_ && !video_.finish(&error)) ok = report(error, video_.interrupted());
    ok = ok && ok_;
    progress_.clear();
    if (!ok) return 2;
    if (const int sig = StopSignals::caught()) return 128 + sig;
    return code;
  }

 private:
  // A failure message; false unless a signal cut the write short, which
  // leaves the exit code to the signal.
  bool report(const std::string& error, bool interrupted) {
    progress_.clear();
    if (interrupted) return true;
    say(error);
    return false;
  }

  void stop_if_signalled() {
    if (const int sig = StopSignals::caught()) throw pc::Exit{128 + sig};
  }

  // An output that failed ends the run at once: the others are written with
  // what the run made so far, and the exit code says it failed.
  void stop_if_failed() {
    const bool failed = !shots_.ok() || !ok_ || trace_.failed() || hashes_.failed() ||
                        (frames_ && frames_->writer().failed()) || (video_out_ && video_.failed());
    if (failed) throw pc::Exit{2};
  }

  // The retraces of a span have gone to the display's outputs.
  void span(int64_t from, int64_t to) {
    scenes_.look(m_->mode, m_->irq_mask, from);
    stop_if_signalled();
    take_sound(to);
    stop_if_signalled();
    stop_if_failed();
    progress_.show(to, plan_.end_ns, frames_ ? frames_->writer().written() : video_out_ ? video_.frames() : -1);
  }

  // Each span's sound is rendered as the clock passes it.
  void take_sound(int64_t to) {
    if ((o_.wav.empty() || wav_failed_) && !video_out_) return;
    sound_.record_until(to, [this] { return StopSignals::caught() != 0 || !ok_; });
    if (video_out_ && !sound_.has_format()) video_.silence_until(sound_.covered_ns());
  }

  // The video's pictures of a long wait are handed over before the wait's
  // sound is made: the sound follows them half a second at a time, so the
  // file's streams go on side by side (the pictures need not wait in memory
  // for their sound), and a run stopped in such a wait has its sound.
  void keep_sound_with(int64_t t) {
    if (t - sound_.covered_ns() >= pc::kNsPerSecond / 2) take_sound(t);
  }

  void start_wav() {
    if (!wav_.started()) wav_.start(sound_.rate(), sound_.channels());
  }

  void on_samples(std::span<const int16_t> samples) {
    if (video_out_ && !video_.failed()) {
      video_.sound_format(sound_.rate(), sound_.channels());
      video_.sound(samples);
    }
    if (o_.wav.empty() || wav_failed_ || wav_.full()) return;
    start_wav();
    std::string error;
    if (!wav_.append(samples, &error)) {
      wav_failed_ = true;
      if (!report(error, wav_.interrupted())) ok_ = false;
      return;
    }
    if (wav_.full()) {
      progress_.clear();
      say(wav_.name() + " is full at " + seconds_text(clock_->now_ns()) +
          " s: a WAV file holds at most 4 GiB, so it ends with the last whole frame that fits");
    }
  }

  // What the program was doing, and the key that would have ended it.
  std::string advice(int64_t now) {
    scenes_.look(m_->mode, m_->irq_mask, now);
    int64_t last_key = 0;
    std::optional<int64_t> next_key;
    for (const pc::ScriptedKey& k : plan_.keys) {
      if (k.t_ns <= now) last_key = k.t_ns;
      else if (k.event.make && !next_key) next_key = k.t_ns;
    }
    return scene_advice(scenes_.scene(), scenes_.since_ns(), plan_.end_ns, last_key, next_key, plan_.source);
  }

  // The key script has run out while the program waits for a key. In a run
  // saved from the window that is where its user saved it, and its stop=
  // ends it there.
  void note_key_wait(int64_t now) {
    progress_.clear();
    waited_for_keys_ = true;
    if (plan_.end_saved) {
      say("the run was stopped at " + seconds_text(plan_.end_ns) + " s, where it was saved (the key file's stop=)");
      return;
    }
    say("at " + seconds_text(now) + " s the program waits for a key and the key script has none left: the clock " +
        "runs on to --max-seconds (" + seconds_text(plan_.end_ns) + " s); it is " + advice(now));
  }

  // The clock reached --max-seconds with the program busy, not in a key wait
  // (the show looking for ESC, say): one line says what it was doing.
  void note_clock_ran_out() {
    const int64_t now = clock_->now_ns();
    if (waited_for_keys_ || plan_.end_saved || now < plan_.end_ns) return;
    progress_.clear();
    say("the clock reached --max-seconds (" + seconds_text(plan_.end_ns) + " s) with the program " + advice(now));
  }

  const RecordOptions& o_;
  const Plan& plan_;
  pc::Machine* m_ = nullptr;
  pc::Headless* clock_ = nullptr;
  Shots shots_;
  Progress progress_;
  TraceWriter trace_;
  WavFile wav_;
  bool wav_failed_ = false;  // the sound file was given up
  bool ok_ = true;           // no output failed during the run
  SceneWatch scenes_;
  bool waited_for_keys_ = false;  // the line about a key wait with no keys left was said
  SoundRecording sound_{[this](std::span<const int16_t> s) { on_samples(s); }};
  std::unique_ptr<VideoFrames> frames_;
  FrameHashes hashes_;
  video::VideoFile video_;
  std::unique_ptr<video::VideoOutput> video_out_;
};

}  // namespace

bool parse_shot(const std::string& text, Shot* shot, std::string* error) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
    *error = "--shot '" + text + "' is not SECONDS:FILE.png";
    return false;
  }
  const auto t = pc::parse_seconds(std::string_view(text).substr(0, colon));
  if (!t) {
    *error = "--shot '" + text + "': bad time";
    return false;
  }
  shot->t_ns = *t;
  shot->file = text.substr(colon + 1);
  return true;
}

int record(const RecordOptions& options) {
  StopSignals signals;  // from here to the last byte written
  RecordOptions o = options;
  Plan plan;
  if (!check_options(o, &plan)) return 2;
  std::string error;
  // The board's data from the program file, before anything is written.
  if (!pc::load_program_data(plan.program, loader::board_data(), &error)) {
    say("the program file " + plan.program + " " + error);
    return 1;
  }
  pc::RunFolder folder;
  // The main module: the one that goes with the program file given (beside
  // it in a board's run folder, or its installed intro's); else the
  // recorder's own intro's.
  std::string module_folder = pc::find_intro_files(pc::own_folder()).module_folder;
  if (const std::string given = o.program.empty() ? "" : pc::module_folder_of(plan.program); !given.empty())
    module_folder = given;
  const bool ready = o.dir.empty() ? folder.make_private(module_folder, pc::temp_folder(), "loader-record", &error)
                                   : folder.use(o.dir, &error);
  if (!ready) {
    say(o.dir.empty() ? error : "--dir " + error);
    return 2;
  }
  Recording recording(o, plan);
  if (!recording.open()) return StopSignals::caught() ? 128 + StopSignals::caught() : 2;

  pc::Machine m;
  m.program_file = plan.program;
  m.current_dir = folder.path();
  if (plan.day_start_ns) m.day_start_ns = *plan.day_start_ns;
  pc::Headless clock(m, plan.keys, plan.end_ns);
  m.backend = &clock;
  recording.attach(m, clock);
  // The music is pulled span by span: it is mixed ahead meanwhile, beside the program.
  kit::set_mix_ahead(true);
  const int code = pc::run_program(m, loader::program);
  return recording.finish(code);
}

}  // namespace loader
