/*
 * Builds a complete board folder from constants and arithmetic, so the tests need no stored
 * pictures or sound. make_test_board writes the settings, pages, two text screens, five pictures,
 * speech and music in turn, and stops at the first write that fails. All the pictures come from
 * face(), so they differ only where a colour is passed in or a later fill paints over it.
 */
#include "tests/board/test_board.h"

#include <cmath>
#include <fstream>
#include <vector>

#include "host/png_file.h"
#include "host/whole_file.h"
#include "tests/board/xm_writer.h"
#include "assets/textscreen/screen_codec.h"

namespace board_test {
namespace {

struct Picture {
  std::vector<uint8_t> rgb = std::vector<uint8_t>(320 * 200 * 3, 0);
  // Nothing is clipped: corners must lie within 0..319 and 0..199, or the write runs outside rgb.
  void fill(int x0, int y0, int x1, int y1, Colour c) {  // inclusive
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        uint8_t* p = &rgb[(y * 320 + x) * 3];
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
      }
  }
};

// The face: skin from row 30 to row 150 (the text band below stays black),
// two eyes, a mouth; eyes and mouth in the colour of their frame.
Picture face(Colour eyes, Colour mouth) {
  Picture p;
  p.fill(90, 30, 230, 150, kSkin);
  // The eyes stay inside the rectangle 122..215 by 82..101 that the closed frame fills, and kEyeX,
  // kEyeY (147, 91) falls in this left one.
  p.fill(135, 86, 160, 97, eyes);
  p.fill(177, 86, 202, 97, eyes);
  p.fill(156, 136, 181, 142, mouth);
  return p;
}

bool put_png(const std::string& path, const Picture& p, std::string* error) {
  return host::write_png(path, host::Image{320, 200, p.rgb}, error);
}

std::vector<uint8_t> ans(const screen::Cells& c) { return screen::write_ans(c); }

// Does not wrap, so the text must fit in the row from col on.
void write_text(screen::Cells& c, int col, int row, const std::string& s, uint8_t attr) {
  for (size_t i = 0; i < s.size(); ++i) {
    c.ch(col + static_cast<int>(i), row) = static_cast<uint8_t>(s[i]);
    c.attr(col + static_cast<int>(i), row) = attr;
  }
}

// 16-bit stereo at 22050 Hz: half a second of silence, then a second of a
// warbling tone, then silence again.
std::vector<uint8_t> voice_wav() {
  constexpr int kRate = 22050;
  std::vector<int16_t> s;
  for (int i = 0; i < kRate * 2; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Peaks near 19660 on the left and 9600 on the right, so the two channels are not alike.
    const double v = t >= 0.5 && t < 1.5 ? 0.6 * std::sin(2 * M_PI * (300 + 80 * std::sin(2 * M_PI * 3 * t)) * t) : 0.0;
    s.push_back(static_cast<int16_t>(v * 32767));
    s.push_back(static_cast<int16_t>(v * 16000));
  }
  std::vector<uint8_t> w;
  // Writes the low n bytes of x, lowest first, as WAV wants: 22050 (0x5622) in four bytes is 22 56
  // 00 00.
  auto put = [&](uint32_t x, int n) {
    for (int k = 0; k < n; ++k) w.push_back((x >> (8 * k)) & 0xFF);
  };
  auto tag = [&](const char* t) {
    for (int k = 0; k < 4; ++k) w.push_back(static_cast<uint8_t>(t[k]));
  };
  // Two bytes a sample: 44100 frames of two samples give 176400 bytes.
  const uint32_t data = static_cast<uint32_t>(s.size() * 2);
  w.reserve(44 + data);
  tag("RIFF");
  put(36 + data, 4);
  tag("WAVE"), tag("fmt ");
  // Format chunk of 16 bytes: PCM, two channels, the rate, 88200 bytes a second, 4 bytes a frame,
  // 16 bits.
  put(16, 4), put(1, 2), put(2, 2), put(kRate, 4), put(kRate * 4, 4), put(4, 2), put(16, 2);
  tag("data");
  put(data, 4);
  for (int16_t v : s) put(static_cast<uint16_t>(v), 2);
  return w;
}

}  // namespace

// After a failure the files already written stay in the folder.
bool make_test_board(const std::string& dir, std::string* error) {
  const std::string d = dir + "/";
  if (!host::write_whole_file(d + "board.toml", std::string("name = \"") + kName + "\"\n", error)) return false;

  // Page 1 has no PAGE heading; the 21 pages after it do.
  std::string pages = std::string(kPage1[0]) + "\n" + kPage1[1] + "\n";
  for (int p = 2; p <= 22; ++p) pages += "\nPAGE " + std::to_string(p) + "\nTHE BELT\n";
  if (!host::write_whole_file(d + "pages.txt", pages, error)) return false;

  screen::Cells start = screen::blank_cells(25);
  write_text(start, 30, 4, "R U S T B E L T", 0x0E);
  write_text(start, 34, 14, "Sound Device", 0x0F);
  write_text(start, 33, 17, "Computer Speed", 0x0F);
  if (!host::write_whole_file(d + "start.ans", ans(start), error)) return false;

  screen::Cells end = screen::blank_cells(50);
  // Blue cells in columns 24..36, rows 18..22. The spaces go first, since they would wipe out the
  // word written over them.
  for (int row = kEndRow - 2; row <= kEndRow + 2; ++row) write_text(end, kEndCol - 6, row, std::string(13, ' '), 0x1E);
  write_text(end, kEndCol - 4, kEndRow, "RUSTBELT!", 0x1E);
  write_text(end, 30, 45, "call the belt", 0x07);
  if (!host::write_whole_file(d + "end.ans", ans(end), error)) return false;

  // The closed eyes cover their whole rectangle, border ring and all: the
  // kit must give the ring back to the picture.
  Picture closed = face(kEyeClosed, kMouthClosed);
  closed.fill(122, 82, 215, 101, kEyeClosed);
  // Each frame changes either the eyes or the mouth against face.png, never both.
  if (!put_png(d + "face.png", face(kEyeOpen, kMouthClosed), error) ||
      !put_png(d + "eyes-half.png", face(kEyeHalf, kMouthClosed), error) ||
      !put_png(d + "eyes-closed.png", closed, error) ||
      !put_png(d + "mouth-half.png", face(kEyeOpen, kMouthHalf), error) ||
      !put_png(d + "mouth-open.png", face(kEyeOpen, kMouthOpen), error))
    return false;

  if (!host::write_whole_file(d + "speech.wav", voice_wav(), error)) return false;
  // Eight notes, one every 8 rows, fill the 64-row pattern exactly once.
  return host::write_whole_file(d + "music.xm", write_xm({49, 53, 56, 61, 56, 53, 49, 44}), error);
}

}  // namespace board_test
