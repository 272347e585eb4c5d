// The frame-hash lines the recorder, the window and the page write.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/screen/frame_hash.h"

namespace {

pc::Frame text_frame(int64_t retrace, char c) {
  pc::Frame f;
  f.screen.mode = pc::kModeText25;
  f.screen.text.fill(0);
  f.screen.text[0] = static_cast<uint8_t>(c);
  f.retrace = retrace;
  return f;
}

std::string line_of(const pc::Frame& f, int64_t number) {
  char want[48];
  std::snprintf(want, sizeof want, "%lld %016llx\n", static_cast<long long>(number),
                static_cast<unsigned long long>(pc::frame_hash(f.screen)));
  return want;
}

// A line for each display that differs from the one of the line before, the
// retrace numbered from 0; the first display always has one.
TEST(FrameHashLines, ALineForEachChangeNumberedFromZero) {
  pc::FrameHashLines lines;
  std::string written;
  const struct {
    int64_t retrace;  // the count begun, as frames carry it
    char shows;
    bool line;
  } steps[] = {{1, 'A', true}, {2, 'A', false}, {9, 'B', true}, {10, 'A', true}, {11, 'A', false}, {40, 'A', false}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.retrace);
    const pc::Frame f = text_frame(s.retrace, s.shows);
    std::string line = "untouched";
    ASSERT_EQ(lines.add(f, &line), s.line);
    if (s.line) {
      EXPECT_EQ(line, line_of(f, s.retrace - 1));
      written += line;
    } else {
      EXPECT_EQ(line, "untouched");
    }
  }
  EXPECT_EQ(written, line_of(text_frame(1, 'A'), 0) + line_of(text_frame(9, 'B'), 8) + line_of(text_frame(10, 'A'), 9));
}

}  // namespace
