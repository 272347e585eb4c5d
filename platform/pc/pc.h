// The PC as the program sees it.
//
// A plain-data machine (VGA window and DAC, colour text buffer, cursor, BIOS
// keyboard queue and the port-0x60 latch, interrupt mask, run-time random
// generator, the one heap block, DOS file handles) and free functions that
// stand for the BIOS, DOS, the ports and the run time. Program units call only
// these; the functions act on the machine bound to the running program.
//
// Time is the one thing a backend supplies (Backend below): the window backend
// lets real time pass, the headless one moves a virtual clock. Everything else
// behaves the same on both.
//
// Each piece of the PC has its own file: machine.cpp (the bound machine and
// its memory windows), ports.cpp, video_bios.cpp with video_colours.cpp,
// keyboard_bios.cpp, timer.cpp, heap_exit.cpp and dos_files.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// ---- timing -------------------------------------------------------------

constexpr int64_t kNsPerSecond = 1'000'000'000;
// Vertical refresh of the VGA in mode 13h and in the 400-line text modes.
constexpr double kRetraceHz = 70.086;
// One display frame, and the part of it during which input status bit 3 is 1
// (the vertical sync pulse: 2 of 449 lines).
// NOLINTNEXTLINE(bugprone-incorrect-roundings): a positive constant, rounded at compile time
constexpr int64_t kFrameNs = static_cast<int64_t>(kNsPerSecond / kRetraceHz + 0.5);
constexpr int64_t kRetracePulseNs = kFrameNs * 2 / 449;

// Retraces begun at or before time t (the first begins at t = 0).
inline int64_t retraces_by(int64_t t_ns) { return t_ns < 0 ? 0 : t_ns / kFrameNs + 1; }
// The machine counts retraces (the count begun, from 1, is what the blink
// and cursor phases go by); the files number them from 0 (frame hashes,
// frames, videos): the n-th retrace begun is number n - 1, which begins at
// (n - 1) frames.
inline int64_t retrace_number(int64_t count) { return count - 1; }
// The start of the first retrace after time t.
inline int64_t next_retrace_start(int64_t t_ns) { return retraces_by(t_ns) * kFrameNs; }
// Input status bit 3 at time t.
inline bool in_retrace(int64_t t_ns) { return t_ns >= 0 && t_ns % kFrameNs < kRetracePulseNs; }
// The next time after t at which bit 3 changes.
int64_t next_retrace_edge(int64_t t_ns);

// ---- display modes ------------------------------------------------------

constexpr int kModeVga = 0x13;    // 320 x 200, 256 colours
constexpr int kModeText25 = 3;    // 80 x 25 colour text, 9 x 16 cells
constexpr int kModeText50 = 259;  // 80 x 50 colour text, 8 x 8 cells (mode 3 + 8x8 font flag)

constexpr int kVgaWindowBytes = 65536;
constexpr int kVgaVisibleBytes = 64000;
constexpr int kTextBufferBytes = 8000;

// ---- key words -----------------------------------------------------------

// A BIOS key word: scan code in the high byte, character in the low byte.
constexpr uint16_t key_word(uint8_t scan, uint8_t ch) { return static_cast<uint16_t>(scan << 8 | ch); }

// One key going down or up, as the keyboard controller reports it.
struct KeyEvent {
  uint8_t scan = 0;   // set-1 make code, 1..127
  bool make = true;   // false: the break code (scan | 0x80)
  uint16_t bios = 0;  // the word the BIOS queues for a make; 0 for none
};

// ---- the machine -----------------------------------------------------------

struct Backend;

struct Machine {
  // VGA: the 64 KiB window at A000:0000, the DAC's 256 six-bit entries and its
  // write index and component counter.
  std::array<uint8_t, kVgaWindowBytes> vga{};
  std::array<uint8_t, 768> dac{};
  uint8_t dac_index = 0;
  uint8_t dac_component = 0;

  // Colour text buffer at B800:0000 and its cursor (0-based column and row).
  std::array<uint8_t, kTextBufferBytes> text{};
  int cursor_col = 0, cursor_row = 0;
  uint8_t cursor_top = 13, cursor_bottom = 14;
  int mode = kModeText25;

  // Keyboard: the controller's data latch, the BIOS queue, and the second
  // half of an extended key that ReadKey hands out on its next call.
  uint8_t port60 = 0;
  std::deque<uint16_t> bios_queue;
  int pending_scan = -1;

  // First interrupt controller's mask register: a set bit masks that line.
  uint8_t irq_mask = 0;

  // Run-time random generator state; fixed at 0 until Randomize.
  uint32_t rand_seed = 0;
  // Time of day when the run began, in ns after midnight: noon on the virtual
  // clock, so recordings repeat; the window takes the real local time.
  int64_t day_start_ns = int64_t{12} * 3600 * kNsPerSecond;

  // The heap's one block, and a switch for tests to make it unavailable.
  bool heap_exhausted = false;
  std::vector<std::unique_ptr<uint8_t[]>> heap_blocks;

  // DOS files: the current directory, the program's own file, open handles,
  // and the files this run created and has not deleted yet.
  std::string current_dir = ".";
  std::string program_file;
  std::map<int, int> handles;  // DOS handle -> host descriptor
  int next_handle = 5;
  std::vector<std::string> created_files;  // host paths

  // Last value read from the input status register (a repeated read waits).
  bool last_status_bit = false;
  int64_t last_status_ns = -1;  // when it was read

  // Time, input and presentation.
  Backend* backend = nullptr;

  // Event log for recordings: called with a line like "mode 0x13".
  std::function<void(std::string_view)> trace;
  // Text output of the program (the console), line by line, and whether any
  // came since the last mode set.
  std::function<void(std::string_view)> console;
  bool text_since_mode = false;
  // Run when the program ends, whichever way (sound stops here).
  std::vector<std::function<void()>> exit_hooks;
};

// The part of the PC that decides how time passes.
struct Backend {
  virtual ~Backend() = default;
  // Program time since the run began.
  virtual int64_t now_ns() = 0;
  // Let time pass until t; inputs due by then reach the machine.
  virtual void advance_to(int64_t t_ns) = 0;
  // Let time pass until at least one input event has reached the machine.
  virtual void await_input() = 0;
  // Hand over inputs that are due now, without letting time pass.
  virtual void poll_input() = 0;
  // A read of the input status register found the bit as the read at last_ns
  // did: true when that means the program is polling for a change, so time
  // passes to the next edge. On a virtual clock that is a read at the same
  // moment; where real time passes between reads, it is any repeated value.
  virtual bool status_unchanged_waits(int64_t last_ns, int64_t now_ns) { return last_ns == now_ns; }
  // The program is about to open the file `name` (as it names it) for
  // reading. Where files arrive while the program runs (the page's
  // downloads), the machine stands still here until that one is in or has
  // failed to come.
  virtual void await_file(std::string_view /*name*/) {}
};

// The program ends: thrown by halt(), caught by the runner.
struct Exit {
  int code;
};

// Makes a machine the one the program's calls act on, for as long as it lives.
class Bind {
 public:
  explicit Bind(Machine& m);
  ~Bind();
  Bind(const Bind&) = delete;
  Bind& operator=(const Bind&) = delete;

 private:
  Machine* previous_;
};

// The bound machine; inline, since every pixel the program reads or writes
// goes through it.
namespace bound {
inline Machine* machine = nullptr;
}  // namespace bound
inline Machine& machine() { return *bound::machine; }

// Reports an event to the recording, if one listens.
void trace(std::string_view event);

// Keys from a backend: updates the latch, and queues the BIOS word for a make
// unless interrupt line 1 is masked.
void key_event(Machine& m, const KeyEvent& e);

// ---- services the program calls ---------------------------------------------

// Ports: 0x3C8 DAC write index, 0x3C9 DAC data, 0x3DA input status,
// 0x21 interrupt mask, 0x60 keyboard data. The DAC's two are inline (a fade
// writes 768 values a frame); the rest, in ports.cpp, through port_out_other.
void port_out_other(uint16_t port, uint8_t value);
inline void port_out(uint16_t port, uint8_t value) {
  Machine& m = machine();
  if (port == 0x3C9) {
    m.dac[m.dac_index * 3 + m.dac_component] = value & 0x3F;  // the DAC keeps six bits
    if (++m.dac_component == 3) {
      m.dac_component = 0;
      ++m.dac_index;
    }
  } else if (port == 0x3C8) {
    m.dac_index = value;
    m.dac_component = 0;
  } else {
    port_out_other(port, value);
  }
}
uint8_t port_in(uint16_t port);

// Memory windows: A000:0000 (65536 bytes) and B800:0000 (8000 bytes).
inline uint8_t* vga_memory() { return machine().vga.data(); }
inline uint8_t* text_memory() { return machine().text.data(); }

// Video BIOS: set mode (clears the screen, loads the mode's standard colours,
// homes the cursor), cursor shape, cursor placement (1-based), clear screen.
void set_video_mode(int mode);
void set_cursor_shape(uint8_t top, uint8_t bottom);
void goto_xy(int col, int row);
void clear_screen();

// Keyboard: ReadKey (blocking; 0 then the scan code for an extended key) and
// KeyPressed.
uint8_t read_key();
bool key_pressed();

// Timer and clock.
void delay_ms(unsigned ms);
struct TimeOfDay {
  uint8_t hour, minute, second, hundredth;
};
TimeOfDay time_of_day();

// Run-time random generator: Randomize seeds it from the time of day;
// Random(n) is uniform in 0..n-1 (0 for n = 0).
void randomize();
uint32_t random(uint32_t n);

// Heap: a block of n bytes, zeroed; when none can be had the program stops
// with exit code 203, as the run time did.
uint8_t* get_mem(size_t n);
void free_mem(uint8_t* p);

// Console text output: one line.
void write_line(std::string_view line);

// Program end with an exit code.
[[noreturn]] void halt(int code);

// The run time's exit chain: hooks run when the program ends, whichever way,
// in the order they were added.
void add_exit_hook(std::function<void()> hook);

// ---- DOS files ----------------------------------------------------------------
// Names are resolved in the current directory without regard to case. A file
// opened for reading must be a regular file. Creating and deleting only touch
// a plain file: a regular file with one name that is not read-only; never a
// symbolic link, a hard-linked file, a device, FIFO or folder. Calls return
// -1 (or false) on failure.

std::string program_path();
int dos_open_read(std::string_view name);
int dos_create(std::string_view name);
int64_t dos_file_size(int handle);
bool dos_seek(int handle, int64_t pos);
int dos_read(int handle, void* buf, int n);
int dos_write(int handle, const void* buf, int n);
void dos_close(int handle);
bool dos_delete(std::string_view name);

// Host path a DOS name resolves to in the current directory. Every spelling
// reaches one file: the one this run created under that name, else the
// exact spelling, else the byte-wise smallest entry that matches without
// regard to case, else the name as given.
std::string resolve_name(const Machine& m, std::string_view name);

// Removes the file at a host path if it is a plain file (as above) and
// reports the deletion to the recording; the runner uses it for the files a
// run leaves behind.
bool remove_plain_file(const std::string& path);

// Standard colours each mode loads into the DAC (six-bit values).
const std::array<uint8_t, 768>& standard_vga_palette();
const std::array<uint8_t, 48>& standard_text_palette();

}  // namespace pc
