// The calls into the page's script.
#include "platform/web/page_host.h"

#include <emscripten.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// clang-format off
EM_JS(void, js_present, (const uint8_t* rgba, int w, int h, int x, int y, int pw, int ph, double retraces), {
  Module.page.present(HEAPU8.buffer, rgba, w, h, x, y, pw, ph, retraces);
});
EM_JS(void, js_retrace_begun, (double retraces), { Module.page.retraceBegun(retraces); });
// Returns 0 when no key waits, leaving the buffers and bits as they were. Otherwise the two
// strings are cut to fit their capacities, terminator included, and the flags are packed into one
// int that take_key unpacks: the bit values must match there. HEAP32 counts in 4-byte words, hence
// bits >> 2.
EM_JS(int, js_take_key, (char* code, int code_cap, char* key, int key_cap, int* bits), {
  const e = Module.page.takeKey();
  if (!e) return 0;
  stringToUTF8(e.code, code, code_cap);
  stringToUTF8(e.key, key, key_cap);
  HEAP32[bits >> 2] = (e.down ? 1 : 0) | (e.shift ? 2 : 0) | (e.ctrl ? 4 : 0) | (e.alt ? 8 : 0) |
                      (e.caps ? 16 : 0) | (e.num ? 32 : 0) | (e.repeat ? 64 : 0);
  return 1;
});
EM_JS(void, js_audio_open, (int rate, int channels), { Module.page.audioOpen(rate, channels); });
// HEAP16 is indexed in 16-bit samples, so the byte address is halved. The count is in frames: 100
// frames of 2 channels span 200 samples. subarray makes a view onto the program's memory, not a
// copy.
EM_JS(void, js_audio_push, (const int16_t* frames, int count, int channels), {
  Module.page.audioPush(HEAP16.subarray(frames >> 1, (frames >> 1) + count * channels), count, channels);
});
EM_JS(void, js_audio_close, (), { Module.page.audioClose(); });
// The string is allocated on the program's heap, with one byte more for the terminator, and the
// caller must free it; take_c_string does.
EM_JS(char*, js_key_script, (), {
  const s = Module.page.keyScript();
  const n = lengthBytesUTF8(s) + 1;
  const p = _malloc(n);
  stringToUTF8(s, p, n);
  return p;
});
// Milliseconds since local midnight: 01:02:03.004 gives ((60 + 2) * 60 + 3) * 1000 + 4 = 3723004.
EM_JS(double, js_local_ms_of_day, (), {
  const d = new Date();
  return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
});
EM_JS(void, js_use_file_system, (const char* dir), { Module.page.useFileSystem(UTF8ToString(dir), FS); });
// The C++ caller is suspended until the page's promise settles, while the browser goes on running.
// The name comes with its length because a string_view need not end in a zero byte.
EM_ASYNC_JS(int, js_await_file, (const char* name, int n), {
  return (await Module.page.fileSettled(UTF8ToString(name, n))) ? 1 : 0;
});
EM_JS(int, js_audio_starting, (), { return Module.page.audioStarting() ? 1 : 0; });
EM_JS(void, js_run_script, (const char* s, int n), { Module.page.runScript(UTF8ToString(s, n)); });
EM_JS(char*, js_saving_time, (), {
  const s = Module.page.savingTime();
  const n = lengthBytesUTF8(s) + 1;
  const p = _malloc(n);
  stringToUTF8(s, p, n);
  return p;
});
EM_JS(void, js_run_begun, (), { Module.page.runBegun(); });
EM_JS(int, js_keeps_frame_hashes, (), { return Module.page.frameHashes ? 1 : 0; });
// Needs frameHashes to be there, which js_keeps_frame_hashes tests; without it the push would
// throw.
EM_JS(void, js_frame_hash_line, (const char* s, int n), { Module.page.frameHashes.push(UTF8ToString(s, n)); });
EM_JS(void, js_console_line, (const char* s, int n), { Module.page.consoleLine(UTF8ToString(s, n)); });
EM_JS(void, js_trace_event, (const char* s, int n, double t_s), { Module.page.traceEvent(UTF8ToString(s, n), t_s); });
EM_JS(void, js_note, (const char* s, int n), { Module.page.note(UTF8ToString(s, n)); });
EM_JS(void, js_finished, (int code), { Module.page.finished(code); });
// clang-format on

std::string take_c_string(char* p) {
  // Owns the block from the page's _malloc, so it is freed once the text is copied out; a null
  // pointer gives an empty string.
  std::unique_ptr<char, decltype(&std::free)> owned(p, &std::free);
  return p ? std::string(p) : std::string();
}

}  // namespace

namespace pc::browser {

double now_ms() { return emscripten_get_now(); }
// A negative wait becomes 0, since the cast to unsigned would turn it into an enormous one.
void sleep_ms(int ms) { emscripten_sleep(static_cast<unsigned>(ms < 0 ? 0 : ms)); }

bool take_key(DomKeyEvent* out) {
  char code[64] = {}, key[64] = {};
  int bits = 0;
  // With no key waiting, *out stays untouched.
  if (!js_take_key(code, sizeof code, key, sizeof key, &bits)) return false;
  out->code = code;
  out->key = key;
  out->down = (bits & 1) != 0;
  out->repeat = (bits & 64) != 0;
  // In the order shift, ctrl, alt, caps, num. A bits value of 5, for example, is a key going down
  // (1) with ctrl held (4).
  out->mods = DomModifiers{(bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0, (bits & 32) != 0};
  return true;
}

void present(const uint8_t* rgba, int w, int h, Rect put, int64_t retraces) {
  js_present(rgba, w, h, put.x, put.y, put.w, put.h, static_cast<double>(retraces));
}
// The count crosses as a double, JavaScript's number type, which is exact up to 2^53.
void retrace_begun(int64_t retraces) { js_retrace_begun(static_cast<double>(retraces)); }
void audio_open(int rate_hz, int channels) { js_audio_open(rate_hz, channels); }
void audio_push(const int16_t* frames, int count, int channels) { js_audio_push(frames, count, channels); }
void audio_close() { js_audio_close(); }
std::string key_script() { return take_c_string(js_key_script()); }

int64_t local_time_of_day_ns() { return static_cast<int64_t>(std::llround(js_local_ms_of_day() * 1e6)); }

void use_file_system(const std::string& dir) { js_use_file_system(dir.c_str()); }
bool await_file(std::string_view name) { return js_await_file(name.data(), static_cast<int>(name.size())) != 0; }
bool audio_starting() { return js_audio_starting() != 0; }

void run_script(std::string_view text) { js_run_script(text.data(), static_cast<int>(text.size())); }
std::string saving_time() { return take_c_string(js_saving_time()); }
void run_begun() { js_run_begun(); }
bool keeps_frame_hashes() { return js_keeps_frame_hashes() != 0; }
void frame_hash_line(std::string_view line) { js_frame_hash_line(line.data(), static_cast<int>(line.size())); }

void console_line(std::string_view line) { js_console_line(line.data(), static_cast<int>(line.size())); }
void trace_event(std::string_view event, int64_t t_ns) {
  // The page takes seconds: 1500000000 ns becomes 1.5.
  js_trace_event(event.data(), static_cast<int>(event.size()), static_cast<double>(t_ns) / 1e9);
}
void note(std::string_view line) { js_note(line.data(), static_cast<int>(line.size())); }
void finished(int code) { js_finished(code); }

}  // namespace pc::browser
