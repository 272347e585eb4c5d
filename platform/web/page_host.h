// What the page's script does for the program: the browser's clock, yielding
// to the browser, the keys it saw, the canvas, Web Audio, the address's key
// script, the page's files and its notes. Each call is one call into the page's script
// (web/page.js, the object Module.page).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/web/dom_keys.h"

namespace pc::browser {

// performance.now(): milliseconds, monotonic.
double now_ms();
// Gives the browser the thread for at least ms milliseconds (0: one turn of
// its event loop); the program's stack is kept meanwhile.
void sleep_ms(int ms);

struct DomKeyEvent {
  std::string code, key;
  bool down = true;
  bool repeat = false;  // the browser's auto-repeat
  DomModifiers mods;
};
// The oldest key event the page has not handed over yet.
bool take_key(DomKeyEvent* out);

// The canvas shows a picture of w x h RGBA pixels, the display at the given
// retrace count: the pixels in `put` are drawn into it (the rest is as the
// picture before left it; an empty rectangle draws none). The pixels stay
// where they are until the next call: the page reads them in place.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};
void present(const uint8_t* rgba, int w, int h, Rect put, int64_t retraces);

// Program time reached the start of this retrace (counted from 1).
void retrace_begun(int64_t retraces);

// Sound: a stream of the given format starts or stops; a block of
// interleaved frames is to be played after the ones before it.
void audio_open(int rate_hz, int channels);
void audio_push(const int16_t* frames, int count, int channels);
void audio_close();

// The key script of the page's address (#keys=...), empty when none.
std::string key_script();
// The local time of day, ns after midnight.
int64_t local_time_of_day_ns();
// The page's files (the program file, the main module) arrive on their own
// while the program runs: each is written into the folder dir of the memory
// file system as it comes. await_file waits, if the file the program names
// is one of them and still on its way, until it is in or has failed; true
// when it waited.
void use_file_system(const std::string& dir);
bool await_file(std::string_view name);
// True while the sound is about to be heard but the browser's audio has not
// started yet (after the page's first gesture, for a few seconds at most).
bool audio_starting();

// The run's key script, for the page to save: the page asks for it with
// page_save_run() (page.h) and gets it here; saving_time() is the local time
// of that save, "YYYY-MM-DD HH:MM".
void run_script(std::string_view text);
std::string saving_time();
// The run has begun: from now on the page can save it.
void run_begun();
// Whether the page keeps the frame hashes of its pictures (for its tests),
// and one line of them.
bool keeps_frame_hashes();
void frame_hash_line(std::string_view line);

// The program's console output, a trace event, a line the page keeps in
// view (something it could not use), and the end of the run.
void console_line(std::string_view line);
void trace_event(std::string_view event, int64_t t_ns);
void note(std::string_view line);
void finished(int code);

}  // namespace pc::browser
