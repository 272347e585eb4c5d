// The PC stand-in's services: ports, video BIOS, keyboard BIOS, timer, the run
// time's heap, random generator and program end, and DOS files.
#include "platform/pc.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "assets/fonts/cp437_fonts.h"

namespace pc {

namespace {
Machine* g_bound = nullptr;

Backend& backend() { return *machine().backend; }

std::string hex(unsigned v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
  return buf;
}

std::string base_name(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

int64_t next_retrace_edge(int64_t t_ns) {
  if (t_ns < 0) return 0;
  const int64_t frame_start = t_ns - t_ns % kFrameNs;
  return t_ns - frame_start < kRetracePulseNs ? frame_start + kRetracePulseNs : frame_start + kFrameNs;
}

Bind::Bind(Machine& m) : previous_(g_bound) { g_bound = &m; }
Bind::~Bind() { g_bound = previous_; }

Machine& machine() { return *g_bound; }

void trace(std::string_view event) {
  if (g_bound && g_bound->trace) g_bound->trace(event);
}

void key_event(Machine& m, const KeyEvent& e) {
  m.port60 = e.make ? e.scan : static_cast<uint8_t>(e.scan | 0x80);
  const bool masked = (m.irq_mask & 0x02) != 0;
  if (e.make && e.bios != 0 && !masked) m.bios_queue.push_back(e.bios);
  if (m.trace) {
    std::string line = "key " + hex(m.port60, 2) + (e.make ? " down" : " up");
    if (e.make && e.bios != 0) line += masked ? " masked" : " bios " + hex(e.bios, 4);
    m.trace(line);
  }
}

// ---- ports ---------------------------------------------------------------------

void port_out(uint16_t port, uint8_t value) {
  Machine& m = machine();
  switch (port) {
    case 0x3C8:
      m.dac_index = value;
      m.dac_component = 0;
      break;
    case 0x3C9:
      m.dac[m.dac_index * 3 + m.dac_component] = value & 0x3F;  // the DAC keeps six bits
      if (++m.dac_component == 3) {
        m.dac_component = 0;
        ++m.dac_index;
      }
      break;
    case 0x21:
      m.irq_mask = value;
      trace("irqmask " + hex(value, 2));
      break;
    default:
      break;
  }
}

uint8_t port_in(uint16_t port) {
  Machine& m = machine();
  switch (port) {
    case 0x3DA: {
      // A program polls this bit in a loop; reading the same value again
      // (as the backend judges it) means it is waiting for the next change,
      // so let time pass up to it. Woken late, the read still sees the change
      // it waited for, as a poll at the edge would have.
      const int64_t t = backend().now_ns();
      bool bit = in_retrace(t);
      if (bit == m.last_status_bit && backend().status_unchanged_waits(m.last_status_ns, t)) {
        backend().advance_to(next_retrace_edge(t));
        bit = !bit;
      }
      m.last_status_bit = bit;
      m.last_status_ns = backend().now_ns();
      return bit ? 0x08 : 0x00;
    }
    case 0x60:
      backend().poll_input();
      return m.port60;
    case 0x21:
      return m.irq_mask;
    default:
      return 0xFF;
  }
}

uint8_t* vga_memory() { return machine().vga.data(); }
uint8_t* text_memory() { return machine().text.data(); }

// ---- video BIOS -----------------------------------------------------------------

void set_video_mode(int mode) {
  Machine& m = machine();
  m.mode = mode;
  m.dac_index = 0;
  m.dac_component = 0;
  if (mode == kModeVga) {
    m.vga.fill(0);
    m.dac = standard_vga_palette();
  } else {
    for (size_t i = 0; i < m.text.size(); i += 2) {
      m.text[i] = ' ';
      m.text[i + 1] = 0x07;
    }
    std::copy(standard_text_palette().begin(), standard_text_palette().end(), m.dac.begin());
    m.cursor_top = mode == kModeText50 ? 6 : 13;
    m.cursor_bottom = mode == kModeText50 ? 7 : 14;
  }
  m.cursor_col = m.cursor_row = 0;
  m.text_since_mode = false;
  trace("mode " + (mode == kModeVga ? hex(mode, 2) : std::to_string(mode)));
}

void set_cursor_shape(uint8_t top, uint8_t bottom) {
  machine().cursor_top = top;
  machine().cursor_bottom = bottom;
}

void goto_xy(int col, int row) {
  machine().cursor_col = col - 1;
  machine().cursor_row = row - 1;
}

void clear_screen() {
  Machine& m = machine();
  const int rows = m.mode == kModeText50 ? 50 : 25;
  for (int i = 0; i < rows * 160; i += 2) {
    m.text[i] = ' ';
    m.text[i + 1] = 0x07;
  }
  m.cursor_col = m.cursor_row = 0;
}

// ---- keyboard BIOS --------------------------------------------------------------

uint8_t read_key() {
  Machine& m = machine();
  if (m.pending_scan >= 0) {
    const auto scan = static_cast<uint8_t>(m.pending_scan);
    m.pending_scan = -1;
    return scan;
  }
  backend().poll_input();
  while (m.bios_queue.empty()) backend().await_input();
  const uint16_t word = m.bios_queue.front();
  m.bios_queue.pop_front();
  const auto ch = static_cast<uint8_t>(word & 0xFF);
  if (ch == 0) m.pending_scan = word >> 8;
  return ch;
}

bool key_pressed() {
  Machine& m = machine();
  backend().poll_input();
  return m.pending_scan >= 0 || !m.bios_queue.empty();
}

// ---- timer, clock, random ------------------------------------------------------

void delay_ms(unsigned ms) { backend().advance_to(backend().now_ns() + int64_t{ms} * 1'000'000); }

TimeOfDay time_of_day() {
  // The clock of the day when the run began, plus the run's time so far.
  const int64_t day_ns = int64_t{86400} * kNsPerSecond;
  const int64_t t = (machine().day_start_ns + backend().now_ns()) % day_ns;
  const int64_t hundredths = t / 10'000'000;
  return TimeOfDay{static_cast<uint8_t>(hundredths / 360000), static_cast<uint8_t>(hundredths / 6000 % 60),
                   static_cast<uint8_t>(hundredths / 100 % 60), static_cast<uint8_t>(hundredths % 100)};
}

void randomize() {
  const TimeOfDay t = time_of_day();
  machine().rand_seed = uint32_t{t.hour} << 24 | uint32_t{t.minute} << 16 | uint32_t{t.second} << 8 | t.hundredth;
}

uint32_t random(uint32_t n) {
  uint32_t& seed = machine().rand_seed;
  seed = seed * 134775813u + 1u;
  return static_cast<uint32_t>((uint64_t{seed} * n) >> 32);
}

// ---- heap, console, end --------------------------------------------------------

uint8_t* get_mem(size_t n) {
  Machine& m = machine();
  if (m.heap_exhausted) halt(203);
  m.heap_blocks.push_back(std::make_unique<uint8_t[]>(n));  // value-initialised: zeroed
  return m.heap_blocks.back().get();
}

void free_mem(uint8_t* p) {
  auto& blocks = machine().heap_blocks;
  std::erase_if(blocks, [p](const auto& b) { return b.get() == p; });
}

namespace {
// The BIOS teletype: one character at the cursor in the current mode, then
// the cursor moves on; a carriage return goes to the line's start, a line
// feed down a line, scrolling the screen at the bottom. In mode 13h the 8x8
// glyph fills its cell in colour 15 on black, over whatever was there.
void teletype(Machine& m, uint8_t ch) {
  const bool vga = m.mode == kModeVga;
  const int cols = vga ? 40 : 80, rows = m.mode == kModeText50 ? 50 : 25;
  switch (ch) {
    case '\r': m.cursor_col = 0; return;
    case '\n': ++m.cursor_row; break;
    case '\a': return;
    case '\b': if (m.cursor_col > 0) --m.cursor_col; return;
    default: {
      const int col = std::clamp(m.cursor_col, 0, cols - 1), row = std::clamp(m.cursor_row, 0, rows - 1);
      if (vga) {
        for (int y = 0; y < 8; ++y) {
          const uint8_t bits = cp437_8x8[ch * 8 + y];
          uint8_t* out = &m.vga[static_cast<size_t>((row * 8 + y) * 320 + col * 8)];
          for (int x = 0; x < 8; ++x) out[x] = (bits >> (7 - x) & 1) ? 15 : 0;
        }
      } else {
        m.text[static_cast<size_t>((row * 80 + col) * 2)] = ch;  // the cell keeps its colours
      }
      if (++m.cursor_col >= cols) {
        m.cursor_col = 0;
        ++m.cursor_row;
      }
    }
  }
  if (m.cursor_row < rows) return;
  m.cursor_row = rows - 1;
  if (vga) {
    std::memmove(m.vga.data(), m.vga.data() + 8 * 320, static_cast<size_t>(192 * 320));
    std::fill_n(m.vga.data() + 192 * 320, 8 * 320, uint8_t{0});
  } else {
    std::memmove(m.text.data(), m.text.data() + 160, static_cast<size_t>((rows - 1) * 160));
    for (int i = (rows - 1) * 160; i < rows * 160; i += 2) {
      m.text[static_cast<size_t>(i)] = ' ';
      m.text[static_cast<size_t>(i) + 1] = 0x07;
    }
  }
}
}  // namespace

void write_line(std::string_view line) {
  Machine& m = machine();
  trace("text " + std::string(line));
  for (const char c : line) teletype(m, static_cast<uint8_t>(c));
  teletype(m, '\r');
  teletype(m, '\n');
  m.text_since_mode = true;
  if (m.console) m.console(line);
}

void halt(int code) { throw Exit{code}; }

// ---- DOS files -----------------------------------------------------------------

std::string program_path() { return machine().program_file; }

std::string resolve_name(const Machine& m, std::string_view name) {
  const std::string wanted(name);
  const std::string dir = m.current_dir.empty() ? "." : m.current_dir;
  if (wanted.find('/') == std::string::npos) {
    // The file this run created under any spelling of the name.
    for (const std::string& path : m.created_files)
      if (path.size() > dir.size() && path.compare(0, dir.size() + 1, dir + "/") == 0 &&
          strcasecmp(path.c_str() + dir.size() + 1, wanted.c_str()) == 0)
        return path;
    // Else the exact spelling, else the byte-wise smallest of the other
    // spellings: the same file whatever order the folder lists them in.
    if (DIR* d = opendir(dir.c_str())) {
      std::string found;
      while (const dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, wanted.c_str()) != 0) continue;
        if (wanted == e->d_name) {
          found = e->d_name;
          break;
        }
        if (found.empty() || std::strcmp(e->d_name, found.c_str()) < 0) found = e->d_name;
      }
      closedir(d);
      if (!found.empty()) return dir + "/" + found;
    }
  }
  return wanted.starts_with('/') ? wanted : dir + "/" + wanted;
}

void add_exit_hook(std::function<void()> hook) { machine().exit_hooks.push_back(std::move(hook)); }

namespace {
// A file the program may empty, overwrite or delete: a regular file with one
// name and its write permission; a link of either kind, a read-only file,
// a device, FIFO or folder is left alone.
bool is_plain_file(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_nlink == 1 && (st.st_mode & S_IWUSR) != 0;
}
}  // namespace

bool remove_plain_file(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !is_plain_file(st) || ::unlink(path.c_str()) != 0) return false;
  trace("delete " + base_name(path));
  return true;
}

namespace {
int add_handle(Machine& m, int fd) {
  const int h = m.next_handle++;
  m.handles[h] = fd;
  return h;
}

int host_fd(int handle) {
  auto& hs = machine().handles;
  const auto it = hs.find(handle);
  return it == hs.end() ? -1 : it->second;
}
}  // namespace

int dos_open_read(std::string_view name) {
  Machine& m = machine();
  if (m.backend) m.backend->await_file(name);
  const std::string path = name == m.program_file ? m.program_file : resolve_name(m, name);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return add_handle(m, fd);
}

int dos_create(std::string_view name) {
  Machine& m = machine();
  const std::string path = resolve_name(m, name);
  // Never through a link, never onto a device or pipe, never over a file
  // with other names or a read-only one: only a plain file is emptied.
  struct stat before {};
  if (lstat(path.c_str(), &before) == 0 && !is_plain_file(before)) return -1;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || ftruncate(fd, 0) != 0) {
    ::close(fd);
    return -1;
  }
  if (std::find(m.created_files.begin(), m.created_files.end(), path) == m.created_files.end())
    m.created_files.push_back(path);
  trace("create " + base_name(path));
  return add_handle(m, fd);
}

int64_t dos_file_size(int handle) {
  struct stat st {};
  const int fd = host_fd(handle);
  return fd >= 0 && fstat(fd, &st) == 0 ? st.st_size : -1;
}

bool dos_seek(int handle, int64_t pos) {
  const int fd = host_fd(handle);
  return fd >= 0 && pos >= 0 && lseek(fd, pos, SEEK_SET) == pos;
}

int dos_read(int handle, void* buf, int n) {
  const int fd = host_fd(handle);
  if (fd < 0 || n <= 0) return 0;
  int done = 0;
  while (done < n) {
    const ssize_t r = ::read(fd, static_cast<char*>(buf) + done, static_cast<size_t>(n - done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<int>(r);
  }
  return done;
}

int dos_write(int handle, const void* buf, int n) {
  const int fd = host_fd(handle);
  if (fd < 0 || n <= 0) return 0;
  int done = 0;
  while (done < n) {
    const ssize_t r = ::write(fd, static_cast<const char*>(buf) + done, static_cast<size_t>(n - done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += static_cast<int>(r);
  }
  return done;
}

void dos_close(int handle) {
  auto& hs = machine().handles;
  const auto it = hs.find(handle);
  if (it == hs.end()) return;
  ::close(it->second);
  hs.erase(it);
}

bool dos_delete(std::string_view name) {
  Machine& m = machine();
  const std::string path = resolve_name(m, name);
  if (!remove_plain_file(path)) return false;
  std::erase(m.created_files, path);
  return true;
}

// ---- standard colours --------------------------------------------------------------

namespace {
constexpr uint8_t kTextColours[48] = {
    0,  0,  0,  0,  0,  42, 0,  42, 0,  0,  42, 42, 42, 0,  0,  42, 0,  42, 42, 21, 0,  42, 42, 42,
    21, 21, 21, 21, 21, 63, 21, 63, 21, 21, 63, 63, 63, 21, 21, 63, 21, 63, 63, 63, 21, 63, 63, 63,
};

std::array<uint8_t, 768> make_vga_palette() {
  std::array<uint8_t, 768> p{};
  std::copy(std::begin(kTextColours), std::end(kTextColours), p.begin());
  constexpr uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) p[(16 + i) * 3] = p[(16 + i) * 3 + 1] = p[(16 + i) * 3 + 2] = greys[i];
  // Three brightnesses, each in three saturations, each a circle of 24 hues.
  constexpr uint8_t levels[3][3][5] = {
      {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
      {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
      {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}},
  };
  int entry = 32;
  for (const auto& brightness : levels) {
    for (const auto& v : brightness) {
      // Blue to magenta to red to yellow to green to cyan and back to blue.
      for (int h = 0; h < 24; ++h) {
        const int seg = h / 4, k = h % 4;
        int r = 0, g = 0, b = 0;
        switch (seg) {
          case 0: r = k; g = 0; b = 4; break;
          case 1: r = 4; g = 0; b = 4 - k; break;
          case 2: r = 4; g = k; b = 0; break;
          case 3: r = 4 - k; g = 4; b = 0; break;
          case 4: r = 0; g = 4; b = k; break;
          default: r = 0; g = 4 - k; b = 4; break;
        }
        p[entry * 3] = v[r];
        p[entry * 3 + 1] = v[g];
        p[entry * 3 + 2] = v[b];
        ++entry;
      }
    }
  }
  return p;  // 248..255 stay black
}
}  // namespace

const std::array<uint8_t, 768>& standard_vga_palette() {
  static const std::array<uint8_t, 768> p = make_vga_palette();
  return p;
}

const std::array<uint8_t, 48>& standard_text_palette() {
  static const std::array<uint8_t, 48> p = [] {
    std::array<uint8_t, 48> a{};
    std::copy(std::begin(kTextColours), std::end(kTextColours), a.begin());
    return a;
  }();
  return p;
}

}  // namespace pc
