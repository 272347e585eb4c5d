// Page backend: the program on the browser's main thread, its blocking waits
// yielding to the browser (the program's stack is kept across them).
//
// The program's clock (ProgramClock) paced by the browser's (PageClock): a
// step waits for the browser's clock a retrace start at a time, giving the
// browser a turn, telling the page each retrace begun and mixing the sound
// the new time covers for Web Audio; the retraces begun go through the
// retrace sampler to the canvas. The display's refresh rate plays no part.
//
// Keys of the page (the keyboard's, the touch strip's) reach the machine only
// in a wait, at the first retrace start after the wait began, as the
// recorder's clock hands over a key script; a poll is no wait. Every key
// handed over, the address's script's too, is kept with its moment: with the
// time of day the run began, that is the run as a key script, which the
// recorder makes again.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/pc/audio.h"
#include "platform/screen/display.h"
#include "platform/screen/frame_hash.h"
#include "platform/input/key_script.h"
#include "platform/input/host_keys.h"
#include "platform/pc/pc.h"
#include "platform/program_clock.h"
#include "platform/screen/retrace.h"
#include "platform/web/page_clock.h"

namespace pc {

// The sound output of the page: the stream is mixed (audio_pull) as program
// time passes, a little ahead of it, and handed to Web Audio in blocks.
class PageAudio final : public AudioDevice {
 public:
  // Sound this far ahead of program time is mixed already, so that the
  // browser's timers cannot starve the output.
  static constexpr int64_t kLeadNs = 100'000'000;
  // Once the lead is used up, this much more is mixed and handed over in one
  // block: a few blocks a second, not one a retrace (each is a buffer and a
  // node of Web Audio's on the page's thread).
  static constexpr int64_t kBlockNs = 150'000'000;

  explicit PageAudio(const PageClock& clock);
  ~PageAudio() override;
  void open(const AudioFormat& format) override;
  void close() override;
  // Once the clock's time plus the lead passes what was handed over, mixes
  // and hands over a block up to a further kBlockNs.
  void feed();

 private:
  const PageClock& clock_;
  std::optional<AudioFormat> format_;
  int64_t start_ns_ = 0;
  int64_t frames_fed_ = 0;
  std::vector<int16_t> block_;
};

class PageBackend final : private ClockPace, public ProgramClock {
 public:
  PageBackend(Machine& m, std::vector<ScriptedKey> script);

  // Draws the display as the program left it (a line written after the last
  // retrace included): the canvas keeps it after the run.
  void show_final_display();

  const PageClock& clock() const { return clock_; }
  void set_audio(PageAudio* audio) { audio_ = audio; }
  // Frame hashes (frame_hash.h) of the pictures drawn, to compare the run
  // with its recording: a line "RETRACE HASH" to the page for each.
  void keep_frame_hashes() { canvas_.hashes = true; }

 private:
  int64_t browser_ns() const;
  // The pace: the browser's clock, a retrace at a time, and the page's keys.
  // Each retrace start the program time reaches gives the browser a turn,
  // is told to the page and feeds the sound; keys of the page (the
  // keyboard's, the touch strip's) end the wait at the first one they came
  // by.
  int64_t wait(int64_t from, int64_t until, std::vector<KeyEvent>* keys) override;
  bool brings_keys() const override { return true; }
  // Waits for the page's file if it is still on its way; the machine holds
  // still meanwhile.
  void await_file(std::string_view name) override;
  // Lets the browser's clock reach program time t (not later than a retrace
  // ahead), and does what a retrace start does.
  void reach(int64_t t_ns);
  // Holds the machine still while the browser starts the sound, so that
  // none of it is lost.
  void hold_while_sound_starts();
  bool take_page_keys(std::vector<KeyEvent>* keys);

  // The canvas: each new picture the sampler hands is drawn into it, only
  // where it differs from the one before.
  class Canvas final : public DisplayOutput {
   public:
    void frame(const Frame& f, bool joins) override;
    void ended(const Frame& f, int64_t t) override;
    bool drawn = false;   // since the browser last had a turn
    bool hashes = false;  // each picture's frame hash goes to the page

   private:
    std::optional<Frame> shown_;  // the picture in the canvas
    std::vector<Area> changed_;
    IndexedImage picture_;
    std::vector<uint32_t> pixels_;  // the picture's RGBA words, which the canvas shows
    FrameHashLines hash_lines_;
  };

  Machine& m_;
  PageClock clock_;
  KeyRepeatFilter held_;  // one make a press: the browser's auto-repeat stays out
  double origin_ms_;
  PageAudio* audio_ = nullptr;
  int64_t begun_retraces_ = 0;
  int64_t turn_ns_ = 0;  // browser time the browser last had a turn
  Canvas canvas_;
};

}  // namespace pc
