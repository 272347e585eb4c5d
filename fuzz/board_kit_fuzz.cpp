// The board kit's readers, picked by the input's first byte ('0' to '5', or
// any byte modulo 6): board.toml, pages.txt,
// the start and end screens (with their previews), a WAV voice and a PNG
// face (with its eyes and mouth found, and the changed pictures made from
// boxes the input gives). Whatever the input, every message is printable and
// whatever is taken keeps the rules the program relies on.
#include <algorithm>
#include <cstring>
#include <string>

#include "assets/visual/png_io.h"
#include "host/utf8.h"
#include "tools/board/face_frames.h"
#include "tools/board/pages.h"
#include "tools/board/screens.h"
#include "tools/board/settings.h"
#include "tools/board/voice.h"

namespace {

// Each formatted problem is one line of printable text.
void check_messages(const board::Problems& problems) {
  for (const board::Problem& p : problems) {
    const std::string line = board::format(p);
    for (size_t i = 0; i < line.size();) {
      const auto ch = host::utf8_char_at(line, i);
      if (!ch || ch->code < 0x20 || (ch->code >= 0x7F && ch->code < 0xA0)) __builtin_trap();
      i += ch->bytes;
    }
  }
}

// A box inside `inside` from two bytes of the input.
board::Box box_from(const uint8_t* b, const board::Box& inside) {
  const int x0 = inside.x0 + b[0] % inside.width(), y0 = inside.y0 + b[1] % inside.height();
  const int x1 = std::min(inside.x1, x0 + 1 + b[0] / 7), y1 = std::min(inside.y1, y0 + 1 + b[1] / 19);
  return {x0, y0, x1, y1};
}

void face(std::span<const uint8_t> in) {
  std::string error;
  const auto pic = visual::decode_png(in, &error);
  if (!pic) return;
  if (pic->pixels.size() != static_cast<size_t>(pic->width) * pic->height * (pic->indexed ? 1 : 3)) __builtin_trap();
  if (pic->width != 320 || pic->height != 200) return;
  const auto eyes = board::find_eyes(*pic);
  const auto mouth = board::find_mouth(*pic);
  // The boxes found, or boxes from the picture's own first pixels.
  const uint8_t* b = pic->pixels.data();
  const std::array<board::Box, 2> e =
      eyes ? *eyes : std::array{box_from(b, board::kEyeInside), box_from(b + 2, board::kEyeInside)};
  const board::Box m = mouth ? *mouth : box_from(b + 4, board::kMouthInside);
  for (const board::Box& x : e)
    if (x.x0 < board::kEyeInside.x0 || x.x1 > board::kEyeInside.x1 || x.y0 < board::kEyeInside.y0 ||
        x.y1 > board::kEyeInside.y1)
      __builtin_trap();
  for (const auto& made : {board::lower_lids(*pic, e, 0.5), board::lower_lids(*pic, e, 1.0),
                           board::part_lips(*pic, m, 0.5), board::part_lips(*pic, m, 1.0)}) {
    // Only the inside of the rectangles changes.
    const size_t n = pic->indexed ? 1 : 3;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const bool in_eyes = x >= board::kEyeInside.x0 && x <= board::kEyeInside.x1 && y >= board::kEyeInside.y0 &&
                             y <= board::kEyeInside.y1;
        const bool in_mouth = x >= board::kMouthInside.x0 && x <= board::kMouthInside.x1 &&
                              y >= board::kMouthInside.y0 && y <= board::kMouthInside.y1;
        const size_t at = (static_cast<size_t>(y) * 320 + x) * n;
        if (!in_eyes && !in_mouth && std::memcmp(&made.pixels[at], &pic->pixels[at], n) != 0) __builtin_trap();
      }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> in(data + 1, size - 1);
  const std::string text(in.begin(), in.end());
  board::Problems problems;
  switch (data[0] % 6) {
    case 0:
      if (const auto s = board::read_settings(text, "board.toml", &problems)) {
        if (s->name.empty() || s->name.size() > board::kMaxNameBytes) __builtin_trap();
        for (unsigned char c : s->name)
          if (c < 0x20 || c == 0x7F) __builtin_trap();
      }
      break;
    case 1: {
      const auto rows = board::read_pages(text, "pages.txt", &problems);
      if (problems.empty() != (rows.size() == 2 * board::kPages)) __builtin_trap();
      for (const std::string& r : rows)
        if (r.size() != static_cast<size_t>(board::kRowChars) ||
            r.find_first_not_of(board::kFontSet) != std::string::npos)
          __builtin_trap();
      break;
    }
    case 2:
    case 3: {
      board::ScreenView view;
      const bool ok = data[0] % 6 == 2 ? board::check_start_screen(in, "start.ans", &problems, &view)
                                       : board::check_end_screen(in, "end.ans", &problems, &view);
      if (ok != problems.empty()) __builtin_trap();
      if (!view.cells.bytes.empty()) (void)board::preview(view);
      break;
    }
    case 4:
      if (board::speech_from_wav(in, "speech.wav", &problems).size() > static_cast<size_t>(board::kSpeechSamples))
        __builtin_trap();
      break;
    case 5: face(in); break;
  }
  check_messages(problems);
  return 0;
}
