// The recorder's --frame-hashes output: a line "RETRACE HASH" for every
// retrace whose display differs from the one before (platform/screen/frame_hash.h),
// so runs of still frames take one line; the last line is the display the run
// left, at the first retrace after its end (what a monitor goes on showing:
// text written last, say). Written as the run goes, a block at a time, so
// memory stays flat however long the run.
#pragma once

#include <string>

#include "host/whole_file.h"
#include "platform/screen/frame_hash.h"
#include "platform/screen/retrace.h"

namespace loader {

class FrameHashes final : public pc::DisplayOutput {
 public:
  // The file, or "-": standard output. False with the reason.
  bool open(const std::string& path, std::string* error);
  bool interrupted() const { return out_.interrupted(); }
  bool is_open() const { return out_.is_open(); }
  bool failed() const { return !error_.empty(); }
  void frame(const pc::Frame& f, bool) override { add(f); }
  void ended(const pc::Frame& f, int64_t) override { add(f); }
  // Writes what is left and puts the file in place; false with the reason.
  bool finish(std::string* error);

 private:
  void add(const pc::Frame& f);
  void flush();

  host::OutputFile out_;
  std::string text_;
  std::string error_;  // the write that failed
  pc::FrameHashLines lines_;
};

}  // namespace loader
