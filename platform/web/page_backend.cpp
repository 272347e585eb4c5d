// Page backend.
#include "platform/web/page_backend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/frame_hash.h"
#include "platform/web/dom_keys.h"
#include "platform/web/page_host.h"

namespace pc {

// ---- sound ----------------------------------------------------------------

PageAudio::PageAudio(const PageClock& clock) : clock_(clock) { set_audio_device(this); }

PageAudio::~PageAudio() {
  set_audio_device(nullptr);
  close();
}

// Opening again ends the earlier stream first. The program time of this call becomes frame 0 of
// the new one.
void PageAudio::open(const AudioFormat& format) {
  close();
  format_ = format;
  start_ns_ = clock_.now_ns();
  frames_fed_ = 0;
  page::audio_open(format.rate_hz, format.channels);
}

void PageAudio::close() {
  if (!format_) return;
  format_.reset();
  page::audio_close();
}

// Frames due are counted from the stream's start, not from the last call, so rounding does not
// build up. At 44100 Hz a feed at the moment of opening covers the 100 ms lead, 4410 frames; one
// 10 ms later has 4851 due and mixes the 441 new ones.
void PageAudio::feed() {
  if (!format_) return;
  const int64_t span = clock_.now_ns() + kLeadNs - start_ns_;
  const auto due = static_cast<int64_t>(static_cast<double>(span) * format_->rate_hz / kNsPerSecond);
  const int64_t count = due - frames_fed_;
  if (count <= 0) return;
  block_.resize(static_cast<size_t>(count) * static_cast<size_t>(format_->channels));
  audio_pull(block_.data(), static_cast<int>(count), format_->channels);
  page::audio_push(block_.data(), static_cast<int>(count), format_->channels);
  frames_fed_ = due;
}

// ---- time and input ---------------------------------------------------------

PageBackend::PageBackend(Machine& m, std::vector<ScriptedKey> script)
    : m_(m), script_(std::move(script)), origin_ms_(page::now_ms()) {
  retraces_.add(&canvas_);
}

int64_t PageBackend::browser_ns() const {
  return static_cast<int64_t>(std::llround((page::now_ms() - origin_ms_) * 1e6));
}

int64_t PageBackend::next_stop(int64_t t_ns) const {
  int64_t stop = std::min(t_ns, next_retrace_start(clock_.now_ns()));
  // A script key already overdue gives a stop at the present time, never in the past, so the clock
  // is not asked to go back.
  if (next_key_ < script_.size()) stop = std::min(stop, std::max(script_[next_key_].t_ns, clock_.now_ns()));
  return stop;
}

void PageBackend::hold_while_sound_starts() {
  if (!page::audio_starting()) return;
  const int64_t from = browser_ns();
  while (page::audio_starting()) page::sleep_ms(10);
  // The time spent sleeping is handed to the clock as a hold, so that it does not count as program
  // time.
  clock_.hold(browser_ns() - from);
}

void PageBackend::await_file(std::string_view name) {
  const int64_t from = browser_ns();
  if (page::await_file(name)) clock_.hold(browser_ns() - from);
}

bool PageBackend::step_to(int64_t t_ns, WaitEnds ends) {
  hold_while_sound_starts();
  for (;;) {
    const int64_t wait = clock_.wait_ns(t_ns, browser_ns());
    if (wait <= 0) break;
    // Rounded up to whole milliseconds: a wait of 1 ns sleeps 1 ms, where rounding down would spin
    // on sleeps of 0. The loop then asks the clock again, since a sleep may end early or late.
    page::sleep_ms(static_cast<int>((wait + 999'999) / 1'000'000));
    canvas_.drawn = false;
  }
  // The canvas shows what was drawn only once the browser has had a turn.
  if (canvas_.drawn) {
    page::sleep_ms(0);
    canvas_.drawn = false;
  }
  clock_.arrive(t_ns, browser_ns());
  const int64_t now = clock_.now_ns();
  if (const int64_t begun = retraces_by(now); begun > begun_retraces_) {
    begun_retraces_ = begun;
    page::retrace_begun(begun);
  }
  // Both deliveries have their own variable: joined directly by ||, a script key would keep the
  // page's keys from being read in this step.
  const bool got_script = deliver_script();
  // A step that has not moved past the wait's start leaves the page's keys queued for a later one.
  const bool got_page = now > wait_from_ && deliver_page_keys();
  const bool got = got_script || got_page;
  const bool wait_ends = ends == WaitEnds::kHere || (ends == WaitEnds::kOnInput && got);
  // When the wait ends here, the limit is 1 ns short of now, which holds back a retrace starting
  // at this very moment until the program has drawn on.
  retraces_.hand_over(m_, wait_ends ? now - 1 : now, now);
  if (audio_) audio_->feed();
  return got;
}

bool PageBackend::deliver_script() {
  bool any = false;
  while (next_key_ < script_.size() && script_[next_key_].t_ns <= clock_.now_ns()) {
    take(script_[next_key_].event);
    ++next_key_;
    any = true;
  }
  return any;
}

bool PageBackend::deliver_page_keys() {
  bool any = false;
  page::DomKeyEvent e;
  while (page::take_key(&e)) {
    const auto host = host_key_for_dom(e.code, e.key, e.mods);
    const auto key = host ? pc_key_for(*host) : std::nullopt;
    // The repeat filter sees only keys that have a PC key; the others are dropped before it and do
    // not end a wait.
    if (!key || !held_.accept(host->usage, e.down, e.repeat)) continue;
    take(KeyEvent{key->scan, e.down, e.down ? key->bios : uint16_t{0}});
    any = true;
  }
  return any;
}

void PageBackend::take(const KeyEvent& key) {
  key_event(m_, key);
  // Kept with the time of handing over, which for an overdue script key is later than the time the
  // script gave.
  taken_.push_back({clock_.now_ns(), key});
}

void PageBackend::Canvas::frame(const Frame& f, bool joins) {
  if (joins) return;
  const Image img = render(f.screen, last_retrace(f));
  pixels_.resize(static_cast<size_t>(img.width) * static_cast<size_t>(img.height));
  // WebAssembly's memory is little-endian: the words are the canvas's bytes.
  to_pixel_words(img, kRgbaLittleEndian, pixels_.data());
  page::present(reinterpret_cast<const uint8_t*>(pixels_.data()), img.width, img.height, last_retrace(f));
  if (hashes) {
    // Retraces counted from 0, as the recorder's --frame-hashes counts them.
    char line[48];
    // The line fits: at most 20 characters of number, a space, 16 hex digits and the terminator
    // make 38 of the 48 bytes.
    std::snprintf(line, sizeof line, "%lld %016llx", static_cast<long long>(f.retrace - 1),
                  static_cast<unsigned long long>(frame_hash(f.screen)));
    page::frame_hash_line(line);
  }
  drawn = true;
}

// What the program wrote after its last wait (an error line) stays in view.
void PageBackend::Canvas::ended(const Frame& f, int64_t) { frame(f, false); }

void PageBackend::show_final_display() { retraces_.end(m_, clock_.now_ns()); }

// A time already reached returns at once, with no step and no keys delivered. Otherwise the steps
// stop at retraces and script keys on the way, and only the one that reaches t_ns ends the wait.
void PageBackend::advance_to(int64_t t_ns) {
  wait_from_ = clock_.now_ns();
  while (clock_.now_ns() < t_ns) {
    const int64_t stop = next_stop(t_ns);
    step_to(stop, stop >= t_ns ? WaitEnds::kHere : WaitEnds::kLater);
  }
}

void PageBackend::await_input() {
  wait_from_ = clock_.now_ns();
  // A script key already due ends the wait without program time moving.
  if (deliver_script()) return;
  for (;;)
    if (step_to(next_stop(next_retrace_start(clock_.now_ns())), WaitEnds::kOnInput)) return;
}

// A poll is no wait: only the script's keys due by now, as on the recorder's clock.
void PageBackend::poll_input() { deliver_script(); }

}  // namespace pc
