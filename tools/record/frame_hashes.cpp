/*
 * Gathers frame lines in text_ and hands them to out_ in blocks of at least 64 KiB, the rest going
 * out in finish(), which commits only if no write failed.
 */
#include "tools/record/frame_hashes.h"

#include <cstddef>
#include <cstdint>
#include <span>

#include "tools/record/signals.h"

namespace loader {

namespace {

constexpr size_t kBlock = size_t{1} << 16;

}  // namespace

bool FrameHashes::open(const std::string& path, std::string* error) {
  out_.stop_on(StopSignals::flag());
  if (path != "-") return out_.open(path, error);
  out_.open_stdout();
  return true;
}

bool FrameHashes::finish(std::string* error) {
  if (!failed()) flush();
  if (failed()) {
    *error = error_;
    return false;
  }
  return out_.commit(error);
}

void FrameHashes::add(const pc::Frame& f) {
  if (std::string line; lines_.add(f, &line)) text_ += line;
  if (text_.size() >= kBlock && !failed()) flush();
}

void FrameHashes::flush() {
  // A write can fail without giving a reason, and failed() goes by error_ not being empty, so some
  // text must go there.
  if (!out_.write(std::span(reinterpret_cast<const uint8_t*>(text_.data()), text_.size()), &error_) && error_.empty())
    error_ = "cannot write " + out_.name();
  text_.clear();
}

}  // namespace loader
