// Page backend.
#include "platform/web/page_backend.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "platform/screen/frame_hash.h"
#include "platform/web/dom_keys.h"
#include "platform/web/page_host.h"

namespace pc {

// ---- sound ----------------------------------------------------------------

PageAudio::PageAudio(const PageClock& clock) : clock_(clock) { set_audio_device(this); }

PageAudio::~PageAudio() {
  set_audio_device(nullptr);
  close();
}

void PageAudio::open(const AudioFormat& format) {
  close();
  format_ = format;
  start_ns_ = clock_.now_ns();
  frames_fed_ = 0;
  browser::audio_open(format.rate_hz, format.channels);
}

void PageAudio::close() {
  if (!format_) return;
  format_.reset();
  browser::audio_close();
}

void PageAudio::feed() {
  if (!format_) return;
  const auto frames_by = [this](int64_t lead_ns) {
    const int64_t span = clock_.now_ns() + lead_ns - start_ns_;
    return static_cast<int64_t>(static_cast<double>(span) * format_->rate_hz / kNsPerSecond);
  };
  if (frames_by(kLeadNs) <= frames_fed_) return;
  const int64_t due = frames_by(kLeadNs + kBlockNs);
  const int64_t count = due - frames_fed_;
  block_.resize(static_cast<size_t>(count) * static_cast<size_t>(format_->channels));
  audio_pull(block_.data(), static_cast<int>(count), format_->channels);
  browser::audio_push(block_.data(), static_cast<int>(count), format_->channels);
  frames_fed_ = due;
}

// ---- time and input ---------------------------------------------------------

PageBackend::PageBackend(Machine& m, std::vector<ScriptedKey> script)
    : ProgramClock(m, *this, std::move(script)), m_(m), origin_ms_(browser::now_ms()) {
  retraces().add(&canvas_);
}

int64_t PageBackend::browser_ns() const {
  return static_cast<int64_t>(std::llround((browser::now_ms() - origin_ms_) * 1e6));
}

void PageBackend::hold_while_sound_starts() {
  if (!browser::audio_starting()) return;
  const int64_t from = browser_ns();
  while (browser::audio_starting()) browser::sleep_ms(10);
  clock_.hold(browser_ns() - from);
}

void PageBackend::await_file(std::string_view name) {
  const int64_t from = browser_ns();
  if (browser::await_file(name)) clock_.hold(browser_ns() - from);
}

void PageBackend::reach(int64_t t_ns) {
  hold_while_sound_starts();
  for (;;) {
    const int64_t wait = clock_.wait_ns(t_ns, browser_ns());
    if (wait <= 0) break;
    browser::sleep_ms(static_cast<int>((wait + 999'999) / 1'000'000));
    canvas_.drawn = false;
    turn_ns_ = browser_ns();
  }
  // The canvas shows what was drawn only once the browser has had a turn. A
  // step already due (the end of the retrace pulse, just after its start; a
  // program behind the browser's clock) gives it one only when the last was
  // a frame ago: the wait for the next retrace gives it one soon enough,
  // without a turn (and the timer's task) of its own for each picture.
  if (canvas_.drawn && browser_ns() - turn_ns_ >= kFrameNs) {
    browser::sleep_ms(0);
    canvas_.drawn = false;
    turn_ns_ = browser_ns();
  }
  clock_.arrive(t_ns, browser_ns());
  if (const int64_t begun = retraces_by(clock_.now_ns()); begun > begun_retraces_) {
    begun_retraces_ = begun;
    browser::retrace_begun(begun);
  }
  if (audio_) audio_->feed();
}

int64_t PageBackend::wait(int64_t from, int64_t until, std::vector<KeyEvent>* keys) {
  for (int64_t at = from;;) {
    at = std::min(until, next_retrace_start(at));
    reach(at);
    if (take_page_keys(keys) || at >= until) return at;
  }
}

bool PageBackend::take_page_keys(std::vector<KeyEvent>* keys) {
  bool any = false;
  browser::DomKeyEvent e;
  while (browser::take_key(&e)) {
    const auto host = host_key_for_dom(e.code, e.key, e.mods);
    const auto key = host ? pc_key_for(*host) : std::nullopt;
    if (!key || !held_.accept(host->usage, e.down, e.repeat)) continue;
    keys->push_back(KeyEvent{key->scan, e.down, e.down ? key->bios : uint16_t{0}});
    any = true;
  }
  return any;
}

void PageBackend::Canvas::frame(const Frame& f, bool joins) {
  if (joins) return;
  const int64_t retrace = last_retrace(f);
  if (shown_) changed_areas(shown_->screen, last_retrace(*shown_), f.screen, retrace, &changed_);
  else changed_.assign(1, whole_picture(f.screen.mode));
  render_areas(f.screen, retrace, changed_, &picture_);
  const int w = picture_.width, h = picture_.height;
  pixels_.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  // Only what changed is converted and put into the canvas: the rectangle
  // around the changed areas. WebAssembly's memory is little-endian: the
  // words are the canvas's bytes.
  std::array<uint32_t, 256> colours{};
  const size_t count = picture_.palette.size() / 3;
  for (size_t i = 0; i < count && i < colours.size(); ++i) {
    const uint8_t* c = &picture_.palette[i * 3];
    colours[i] = uint32_t{c[0]} << kRgbaLittleEndian.red_shift | uint32_t{c[1]} << kRgbaLittleEndian.green_shift |
                 uint32_t{c[2]} << kRgbaLittleEndian.blue_shift | kRgbaLittleEndian.rest;
  }
  int x0 = w, y0 = h, x1 = 0, y1 = 0;
  for (Area a : changed_) {
    a.w = std::min(a.x + a.w, w) - std::max(a.x, 0);
    a.h = std::min(a.y + a.h, h) - std::max(a.y, 0);
    a.x = std::max(a.x, 0);
    a.y = std::max(a.y, 0);
    if (a.empty()) continue;
    for (int y = a.y; y < a.y + a.h; ++y) {
      const size_t row = static_cast<size_t>(y) * static_cast<size_t>(w);
      for (size_t p = row + static_cast<size_t>(a.x), end = p + static_cast<size_t>(a.w); p < end; ++p)
        pixels_[p] = colours[picture_.index[p]];
    }
    x0 = std::min(x0, a.x);
    y0 = std::min(y0, a.y);
    x1 = std::max(x1, a.x + a.w);
    y1 = std::max(y1, a.y + a.h);
  }
  const Area put = x1 > x0 && y1 > y0 ? Area{x0, y0, x1 - x0, y1 - y0} : Area{};
  browser::present(reinterpret_cast<const uint8_t*>(pixels_.data()), w, h, browser::Rect{put.x, put.y, put.w, put.h},
                   retrace);
  // The pictures it draws, as a recording's frame hashes are written.
  if (std::string line; hashes && hash_lines_.add(f, &line))
    browser::frame_hash_line(std::string_view(line).substr(0, line.size() - 1));
  shown_ = f;
  drawn = true;
}

// What the program wrote after its last wait (an error line) stays in view.
void PageBackend::Canvas::ended(const Frame& f, int64_t) { frame(f, false); }

void PageBackend::show_final_display() { retraces().end(m_, now_ns()); }

}  // namespace pc
