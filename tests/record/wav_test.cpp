// The WAV file as a stream: the header's sizes, and the format's 4 GiB limit
// (made small here) ending the file at the last whole frame.
#include <gtest/gtest.h>

#include "tests/support/run_dir.h"
#include "tools/record/wav.h"

namespace {

uint32_t u32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

TEST(WavFile, SizesAreWrittenAtTheEndAndTheLimitEndsOnAWholeFrame) {
  testing_support::ScratchDir dir;
  const struct {
    uint64_t limit;
    size_t samples;
    uint32_t data;
    bool full;
  } cases[] = {
      {loader::WavFile::kMaxDataBytes, 1000, 2000, false},
      {2000, 1000, 2000, false},  // exactly full, nothing cut
      {1998, 1000, 1996, true},   // 499 stereo frames fit: the half frame is not written
      {3, 1000, 0, true},
  };
  for (const auto& c : cases) {
    loader::WavFile wav;
    std::string error;
    ASSERT_TRUE(wav.open(dir.file("a.wav"), &error)) << error;
    wav.set_limit(c.limit);
    wav.start(44000, 2);
    std::vector<int16_t> s(c.samples);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(i * 37);
    ASSERT_TRUE(wav.append(std::span(s).first(600), &error)) << error;
    ASSERT_TRUE(wav.append(std::span(s).subspan(600), &error)) << error;
    EXPECT_EQ(wav.full(), c.full) << c.limit;
    ASSERT_TRUE(wav.finish(&error)) << error;
    const auto b = testing_support::read_file(dir.file("a.wav"));
    ASSERT_EQ(b.size(), 44u + c.data) << c.limit;
    EXPECT_EQ(u32(b, 4), 36 + c.data);
    EXPECT_EQ(u32(b, 40), c.data);
    EXPECT_EQ(u32(b, 24), 44000u);
    if (c.data >= 4) {
      EXPECT_EQ(b[44 + 2] | b[44 + 3] << 8, 37);
    }
  }
}

TEST(WavFile, AFailedWriteLeavesNothing) {
  testing_support::ScratchDir dir;
  loader::WavFile wav;
  std::string error;
  EXPECT_FALSE(wav.open(dir.file("no/such/a.wav"), &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos);
  ASSERT_TRUE(wav.open(dir.file("b.wav"), &error));
  wav.start(16000, 1);
  ASSERT_TRUE(wav.append(std::vector<int16_t>(100), &error));
  wav.discard();
  EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

}  // namespace
