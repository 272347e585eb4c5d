// The recorder: runs the program on the virtual clock with its options
// checked (options_check.h), and feeds the outputs: the display's (shots,
// frames, frame hashes, the video) through the clock's retrace sampler, the
// sound span by span, the trace event by event.
#include "tools/record/record.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "host/console.h"
#include "host/intro_files.h"
#include "host/self.h"
#include "main/program.h"
#include "music/kit.h"
#include "platform/input/key_script.h"
#include "platform/headless/headless.h"
#include "platform/pc/run.h"
#include "platform/run_folder.h"
#include "tools/record/frame_hashes.h"
#include "tools/record/frames.h"
#include "tools/record/messages.h"
#include "tools/record/options_check.h"
#include "tools/record/scenes.h"
#include "tools/record/shots.h"
#include "tools/record/signals.h"
#include "tools/record/trace.h"
#include "tools/record/video/display_video.h"
#include "tools/record/video/video_file.h"
#include "tools/record/wav.h"

namespace loader {

namespace {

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
      frames_ =
          std::make_unique<VideoFrames>(std::make_unique<FrameWriter>(o_.frames, frame_encoders()), [this](int64_t t) {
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
      else host::console_to_stdout(line);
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
  std::string module_folder = host::find_intro_files(host::own_folder()).module_folder;
  if (const std::string given = o.program.empty() ? "" : host::module_folder_of(plan.program); !given.empty())
    module_folder = given;
  const bool ready = o.dir.empty() ? folder.make_private(module_folder, pc::temp_folder(), "loader-record", &error)
                                   : folder.use(o.dir, &error);
  if (!ready) {
    say(o.dir.empty() ? error : "--dir " + error);
    return 2;
  }
  Recording recording(o, plan);
  if (!recording.open()) return StopSignals::caught() ? 128 + StopSignals::caught() : 2;

  loader::reset_program();
  pc::Machine m;
  m.program_file = plan.program;
  m.current_dir = folder.path();
  if (plan.day_start_ns) m.day_start_ns = *plan.day_start_ns;
  pc::Headless clock(m, plan.keys, plan.end_ns);
  m.backend = &clock;
  recording.attach(m, clock);
  // The music is pulled span by span: it is mixed ahead meanwhile, beside the program.
  music::set_mix_ahead(true);
  const int code = pc::run_program(m, loader::program);
  return recording.finish(code);
}

}  // namespace loader
