/*
 * Converts 80-column text screens between a grid of character and attribute bytes and the forms
 * they are stored in. Raw dumps and .ans text are read into Cells; from Cells come .ans text, a
 * run-length block or a picture. A block goes from crunch through optional padding to a Pascal or
 * C export, so pad_block has to run before the export states the length. Both writers leave out
 * trailing cells that equal a cleared screen, so their output counts on being drawn over one.
 * Failing readers return an empty optional and set the error text.
 */
#include "assets/textscreen/screen_codec.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "assets/fonts/cp437_unicode.h"
#include "host/utf8.h"

namespace screen {
namespace {

// ANSI colour numbers (30-37, 40-47) to PC colour numbers.
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// Equal to the table above because the mapping swaps bits 0 and 2 (red and blue), which undoes
// itself: ANSI 1 becomes PC 4, and PC 4 becomes ANSI 1.
constexpr uint8_t kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Stricter than shows_nothing: the attribute must match too. A space in another colour looks the
// same but is still written, so cells left out are exactly those of a cleared screen.
bool is_default(const Cells& c, int col, int row) {
  return c.ch(col, row) == kBlankChar && c.attr(col, row) == kBlankAttr;
}

// Bytes a run of n equal cells of ch costs, n <= 256.
void put_run(std::vector<uint8_t>* out, uint8_t ch, int n) {
  // Counts are stored less one, so 256 fits a byte. Three spaces take two bytes here; two cost the
  // same as literals.
  if (ch == ' ' && n >= 3) {
    out->insert(out->end(), {25, static_cast<uint8_t>(n - 1)});
  } else if (ch >= 32 && n <= 3) {
    out->insert(out->end(), static_cast<size_t>(n), ch);
  } else {
    // Characters below 32 come here even for a single cell, since as literals they would read as
    // codes. For the rest, three literals cost the same as this form, so it starts at four.
    out->insert(out->end(), {26, static_cast<uint8_t>(n - 1), ch});
  }
}

// Codes 0-15 set the foreground, 16-23 the background, and 27 toggles blink, so `from` must be
// exactly what the decoder holds at this point. From 0x07 to 0x9E gives 14, 17, 27.
void put_attr_change(std::vector<uint8_t>* out, uint8_t from, uint8_t to) {
  if ((from & 0x0F) != (to & 0x0F)) out->push_back(to & 0x0F);
  if ((from & 0x70) != (to & 0x70)) out->push_back(static_cast<uint8_t>(16 + (to >> 4 & 7)));
  if ((from & 0x80) != (to & 0x80)) out->push_back(27);
}

std::string hex_line(std::span<const uint8_t> block, size_t from, size_t n, const char* fmt, const char* sep) {
  std::string s;
  char buf[16];
  for (size_t i = from; i < from + n && i < block.size(); ++i) {
    std::snprintf(buf, sizeof buf, fmt, block[i]);
    s += buf;
    // The separator is dropped only after the block's very last byte, so a full line with more to
    // follow ends in a comma and the lists stay valid when lines are joined.
    if (i + 1 < block.size()) s += sep;
  }
  return s;
}

// "4 MiB", "64 MiB"; "N bytes" below one MiB.
std::string size_text(int64_t bytes) {
  // Only whole multiples are shortened; one and a half MiB is still given in bytes, so the text is
  // never rounded.
  if (bytes >= (int64_t{1} << 20) && bytes % (int64_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

Cells blank_cells(int depth) {
  Cells c;
  c.depth = depth;
  c.bytes.resize(static_cast<size_t>(depth) * kRowBytes);
  for (size_t i = 0; i < c.bytes.size(); i += 2) {
    c.bytes[i] = kBlankChar;
    c.bytes[i + 1] = kBlankAttr;
  }
  return c;
}

bool shows_nothing(const Cells& c, int col, int row) {
  const uint8_t ch = c.ch(col, row);
  // The mask leaves out the blink bit, so a blinking blank on black counts as nothing too.
  return (ch == ' ' || ch == 0 || ch == 255) && (c.attr(col, row) & 0x70) == 0;
}

std::optional<Cells> cells_from_bin(std::span<const uint8_t> data, int depth, std::string* error) {
  const size_t want = static_cast<size_t>(depth) * kRowBytes;
  if (data.size() != want) {
    *error = "a .bin of 80x" + std::to_string(depth) + " cells has " + std::to_string(want) + " bytes, this one " +
             std::to_string(data.size());
    return std::nullopt;
  }
  Cells c;
  c.depth = depth;
  c.bytes.assign(data.begin(), data.end());
  return c;
}

// The report is both input (its two flags) and output, and may be null. Its list and count are
// added to, not cleared, so a fresh one is needed for each reading.
std::optional<Cells> parse_ans(std::span<const uint8_t> data, int depth, std::string* error, AnsReport* report) {
  Cells c = blank_cells(depth);
  // Rows stay within 0..depth (depth: below the screen, where text is an
  // error) and columns within 0..79, whatever the moves and arguments say.
  int col = 0, row = 0, saved_col = 0, saved_row = 0;
  // The sum is taken in 64 bits and then clamped, so no move can leave the range.
  auto to_row = [depth](int64_t r) { return static_cast<int>(std::clamp<int64_t>(r, 0, depth)); };
  int fg = 7, bg = 0;
  bool bold = false, blink = false;
  int wrapped = -1;          // the row that just filled its 80th column, until a cell or a move
  std::vector<int> pending;  // such rows followed by a break, until text shows they moved it
  size_t i = 0;
  auto fail = [&](const std::string& why) {
    *error = why;
    return std::nullopt;
  };
  while (i < data.size()) {
    const uint8_t b = data[i];
    if (b == 0x1A) break;  // end of text; a SAUCE record may follow
    if (b == '\r') {
      col = 0;
      ++i;
      continue;
    }
    if (b == '\n') {
      // With row 3 just filled, the cursor is already on row 4. The break normally goes on to row
      // 5; with break_ends_full_row it stays on 4. A CR before the LF leaves `wrapped` alone, so
      // CR LF acts the same.
      const bool ends_full_row = wrapped >= 0 && report && report->break_ends_full_row;
      if (wrapped >= 0) pending.push_back(wrapped);
      wrapped = -1;
      col = 0;
      if (!ends_full_row) row = to_row(row + 1);
      ++i;
      continue;
    }
    if (b != 0x1B) {
      wrapped = -1;
      if (report) report->wrapped_breaks.insert(report->wrapped_breaks.end(), pending.begin(), pending.end());
      pending.clear();
      // Checked when a cell is to be drawn, not when the cursor moves: filling the last cell of
      // the last row, or ending with line breaks, is no error.
      if (row >= depth) {
        if (!report || !report->drop_below)
          return fail("text runs past row " + std::to_string(depth) + " (byte " + std::to_string(i) + ")");
        ++report->dropped;
        ++i;
        continue;
      }
      // Every byte other than CR, LF, 0x1A and ESC is drawn as a cell, including tabs and other
      // low codes, which have glyphs in the code page.
      c.ch(col, row) = b;
      c.attr(col, row) = static_cast<uint8_t>((blink ? 0x80 : 0) | bg << 4 | fg | (bold ? 8 : 0));
      if (++col == kWidth) {
        wrapped = row;
        col = 0;
        row = to_row(row + 1);
      }
      ++i;
      continue;
    }
    // ESC [ parameters final
    const size_t start = i;
    if (i + 1 >= data.size() || data[i + 1] == 0x1A)
      return fail("escape sequence cut short at byte " + std::to_string(start));
    if (data[i + 1] != '[') return fail("unsupported escape sequence at byte " + std::to_string(start));
    i += 2;
    std::vector<int> params;
    // -1 marks a parameter left out, so "5;" yields 5 and -1.
    int value = -1;
    bool private_marker = false;
    uint8_t final = 0;
    while (i < data.size() && data[i] != 0x1A) {
      const uint8_t p = data[i++];
      if (p >= '0' && p <= '9') {
        // The cap keeps long digit strings from overflowing.
        value = std::min((value < 0 ? 0 : value) * 10 + (p - '0'), 9999);
      } else if (p == ';') {
        params.push_back(value);
        value = -1;
      } else if (p == '?' || p == '=' || p == '>' || p == '<') {
        private_marker = true;
      } else if (p >= 0x40 && p <= 0x7E) {
        final = p;
        break;
      } else if (p < 0x20 || p > 0x3F) {
        return fail("bad escape sequence at byte " + std::to_string(start));
      }
    }
    if (final == 0) return fail("escape sequence cut short at byte " + std::to_string(start));
    // The last parameter has no semicolon after it, so it is added here. The list is thus never
    // empty, and a bare ESC [ m holds one -1, which resets the colours.
    params.push_back(value);
    if (private_marker) continue;    // terminal modes: nothing on the screen
    if (final != 'm') wrapped = -1;  // colours between the 80th cell and the break change nothing
    // After a jump to a set place or a clear, the extra row moved by an earlier break no longer
    // shifts what follows, so those rows are not reported.
    if (std::string_view("HfuJ").find(static_cast<char>(final)) != std::string_view::npos) pending.clear();
    // Zero counts as left out: ESC [ 0 A moves up one row.
    auto arg = [&](size_t k, int dflt) { return k < params.size() && params[k] > 0 ? params[k] : dflt; };
    switch (final) {
      case 'm':
        for (int v : params) {
          if (v <= 0) {
            fg = 7, bg = 0, bold = blink = false;
          } else if (v == 1) {
            // Kept apart from `fg`, so a later colour code does not lose the brightness: 1 then 33
            // gives 6 + 8 = 14, yellow.
            bold = true;
          } else if (v == 5) {
            blink = true;
          } else if (v == 22) {
            bold = false;
          } else if (v == 25) {
            blink = false;
          } else if (v >= 30 && v <= 37) {
            fg = kAnsiToPc[v - 30];
          } else if (v == 39) {
            fg = 7;
          } else if (v >= 40 && v <= 47) {
            bg = kAnsiToPc[v - 40];
          } else if (v == 49) {
            bg = 0;
          }
        }
        break;
      case 'A': row = to_row(int64_t{row} - arg(0, 1)); break;
      case 'B': row = to_row(int64_t{row} + arg(0, 1)); break;
      case 'C': col = std::min(kWidth - 1, col + arg(0, 1)); break;
      case 'D': col = std::max(0, col - arg(0, 1)); break;
      case 'H':
      case 'f':
        // Arguments count from 1. With depth 25, 30;90 gives row 25, below the screen, and column
        // 79; text drawn there then meets the row check.
        row = to_row(int64_t{arg(0, 1)} - 1);
        col = std::min(kWidth, arg(1, 1)) - 1;
        break;
      case 's': saved_col = col, saved_row = row; break;
      case 'u': col = saved_col, row = saved_row; break;
      case 'J':
        // Clears to the blank attribute whatever colours are set, and keeps those colours for the
        // text that follows.
        if (arg(0, 0) == 2) {
          c = blank_cells(depth);
          col = row = 0;
        }
        break;
      default: break;  // other controls change nothing on the screen
    }
  }
  return c;
}

std::vector<uint8_t> write_ans(const Cells& cells) {
  std::vector<uint8_t> out;
  out.reserve(static_cast<size_t>(kWidth) * cells.depth * 2);
  auto put = [&](const std::string& s) { out.insert(out.end(), s.begin(), s.end()); };
  uint8_t cur = kBlankAttr;
  int last_row = -1;
  for (int row = 0; row < cells.depth; ++row)
    for (int col = 0; col < kWidth; ++col)
      if (!is_default(cells, col, row)) last_row = row;
  // Makes the terminal's colours match `cur`, whatever was set before. An all-blank screen yields
  // just this reset.
  put("\x1b[0m");
  for (int row = 0; row <= last_row; ++row) {
    int end = kWidth;
    while (end > 0 && is_default(cells, end - 1, row)) --end;
    for (int col = 0; col < end; ++col) {
      const uint8_t a = cells.attr(col, row);
      if (a != cur) {
        std::string sgr;
        auto add = [&](int v) {
          if (!sgr.empty()) sgr += ';';
          sgr += std::to_string(v);
        };
        // Bold and blink can only be switched off by a reset.
        uint8_t base = cur;
        // From 0x1F to 0x17 the reset also loses the blue background, so comparing against the
        // blank attribute adds it again: "0;44".
        if ((cur & 0x08 && !(a & 0x08)) || (cur & 0x80 && !(a & 0x80))) {
          add(0);
          base = kBlankAttr;
        }
        if (a & 0x08 && !(base & 0x08)) add(1);
        if (a & 0x80 && !(base & 0x80)) add(5);
        if ((a & 7) != (base & 7)) add(30 + kPcToAnsi[a & 7]);
        if ((a & 0x70) != (base & 0x70)) add(40 + kPcToAnsi[a >> 4 & 7]);
        put("\x1b[");
        put(sgr);
        put("m");
        cur = a;
      }
      out.push_back(cells.ch(col, row));
    }
    // A full row gets no break, as the wrap has already moved on and a break would skip a row.
    // Shorter rows reset the colours first, so the break is not made with a coloured background.
    if (end < kWidth) {
      if (cur != kBlankAttr) put("\x1b[0m");
      cur = kBlankAttr;
      put("\r\n");
    }
  }
  if (cur != kBlankAttr) put("\x1b[0m");
  return out;
}

std::vector<uint8_t> crunch(const Cells& cells, int rows) {
  std::vector<uint8_t> out;
  // The block starts from attribute 0, so even light grey on black must be stated before the first
  // cell. The value carries over from row to row, as code 24 is not taken to change it.
  uint8_t attr = 0;
  for (int row = 0; row < rows; ++row) {
    int end = kWidth;
    while (end > 0 && is_default(cells, end - 1, row)) --end;
    // Runs stay within one row, so n is at most 80, inside put_run's limit. An empty row is just
    // its code 24.
    for (int col = 0; col < end;) {
      const uint8_t ch = cells.ch(col, row), a = cells.attr(col, row);
      int n = 1;
      while (col + n < end && cells.ch(col + n, row) == ch && cells.attr(col + n, row) == a) ++n;
      put_attr_change(&out, attr, a);
      attr = a;
      put_run(&out, ch, n);
      col += n;
    }
    out.push_back(24);
  }
  return out;
}

// Cycles through codes 28 to 31 by position: at size 5 the next byte is 29.
void pad_block(std::vector<uint8_t>* block, size_t length) {
  while (block->size() < length) block->push_back(static_cast<uint8_t>(28 + block->size() % 4));
}

std::string export_pascal(std::span<const uint8_t> block, int depth) {
  std::string s = "{ Crunched text screen, " + std::to_string(kWidth) + "x" + std::to_string(depth) + " }\n";
  s += "CONST\n";
  s += "  IMAGEDATA_WIDTH=" + std::to_string(kWidth) + ";\n";
  s += "  IMAGEDATA_DEPTH=" + std::to_string(depth) + ";\n";
  s += "  IMAGEDATA_LENGTH=" + std::to_string(block.size()) + ";\n";
  s += "  IMAGEDATA : array [1.." + std::to_string(block.size()) + "] of Char = (\n";
  for (size_t i = 0; i < block.size(); i += 18) s += "    " + hex_line(block, i, 18, "#%u", ",") + "\n";
  s += "  );\n";
  return s;
}

std::string export_c(std::span<const uint8_t> block, int depth) {
  std::string s = "/* Crunched text screen, " + std::to_string(kWidth) + "x" + std::to_string(depth) + " */\n";
  s += "#define IMAGEDATA_WIDTH " + std::to_string(kWidth) + "\n";
  s += "#define IMAGEDATA_DEPTH " + std::to_string(depth) + "\n";
  s += "#define IMAGEDATA_LENGTH " + std::to_string(block.size()) + "\n";
  s += "unsigned char IMAGEDATA [] = {\n";
  for (size_t i = 0; i < block.size(); i += 12) s += "    " + hex_line(block, i, 12, "0x%02X", ",") + "\n";
  s += "};\n";
  return s;
}

host::Image render(const Cells& cells) {
  pc::Screen s;
  // Any depth but 50 is shown in the 25-row mode.
  s.mode = cells.depth == 50 ? pc::kModeText50 : pc::kModeText25;
  std::copy(cells.bytes.begin(), cells.bytes.end(), s.text.begin());
  const auto& pal = pc::standard_text_palette();
  std::copy(pal.begin(), pal.end(), s.dac.begin());
  return pc::render(s, 0, false);
}

std::optional<std::vector<uint8_t>> read_file(const std::string& path, std::string* error, int64_t max_bytes) {
  auto fail = [&](const std::string& why) {
    *error = why;
    return std::nullopt;
  };
  const std::string too_large = "larger than " + size_text(max_bytes);
  // Not blocking on a FIFO: the open returns at once and the check below
  // turns it away.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(std::string("cannot read: ") + std::strerror(errno));
  // Closes the descriptor on every return below, failures included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  // Asks the open descriptor, not the path, so the file checked is the one read even if the path
  // is replaced meanwhile.
  if (fstat(fd, &st) != 0) return fail(std::string("cannot read: ") + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return fail("is a folder, not a file");
  if (!S_ISREG(st.st_mode)) return fail("not a regular file");
  if (st.st_size > max_bytes) return fail(too_large);
  // The size is only a first guess: reading goes on until read returns 0, and the final resize
  // drops unused bytes. An empty file gives an empty vector, not an error.
  std::vector<uint8_t> data(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (true) {
    // One byte more than the size said, to notice a file that grows.
    if (done == data.size()) {
      if (data.size() >= static_cast<size_t>(max_bytes)) return fail(too_large);
      data.resize(done + 1);
    }
    const ssize_t r = ::read(fd, data.data() + done, data.size() - done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return fail(std::string("cannot read: ") + std::strerror(errno));
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  data.resize(done);
  return data;
}

std::string cp437_from_utf8(std::string_view text) {
  std::string out;
  // A byte that is not text is a '?' of its own.
  for (const char32_t c : host::utf8_decode_lax(text, U'?')) {
    char code = '?';
    if (c >= 0x20 && c < 0x7F) {
      code = static_cast<char>(c);
    } else if (c >= 0x80) {
      // Code 0xFF is never produced. Symbols the code page has only below 0x20, such as the card
      // suits, become '?' as well.
      for (int k = 0x80; k < 0xFF; ++k)
        if (fontgen::kCp437ToUnicode[k] == c) code = static_cast<char>(k);
    }
    out += code;
  }
  return out;
}

}  // namespace screen
