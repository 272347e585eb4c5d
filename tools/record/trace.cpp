/*
 * Builds trace lines in memory and hands them to the output in blocks or, for a stream, one by
 * one. The first write error stays in error_: add then takes no more events and finish discards
 * the output.
 */
#include "tools/record/trace.h"

#include <cstdio>

#include "platform/pc/pc.h"

namespace loader {

namespace {
constexpr size_t kFlushBytes = 1 << 16;
}

std::string seconds_text(int64_t t_ns) {
  char buf[32];
  // 1500000000 ns gives "1.500000"; even the largest int64_t takes 17 characters, so the buffer
  // cannot overflow.
  std::snprintf(buf, sizeof buf, "%.6f", static_cast<double>(t_ns) / pc::kNsPerSecond);
  return buf;
}

bool TraceWriter::open(const std::string& path, std::string* error) {
  buffer_.clear();
  error_.clear();
  if (path == "-") {
    out_.open_stdout();
    return true;
  }
  return out_.open(path, error);
}

bool TraceWriter::flush() {
  if (!error_.empty() || !out_.is_open()) return false;
  if (buffer_.empty()) return true;
  const bool ok = out_.write(std::span(reinterpret_cast<const uint8_t*>(buffer_.data()), buffer_.size()), &error_);
  // Emptied after a failed write too, as error_ stops any retry.
  buffer_.clear();
  return ok;
}

bool TraceWriter::add(int64_t t_ns, std::string_view event) {
  if (!error_.empty()) return false;
  buffer_ += seconds_text(t_ns);
  buffer_ += ' ';
  buffer_ += event;
  buffer_ += " retrace=" + std::to_string(pc::retraces_by(t_ns)) + "\n";
  // A file being replaced appears whole at the end anyway; a stream shows
  // each line when it happens.
  if (buffer_.size() >= kFlushBytes || !out_.can_rewrite()) return flush();
  return true;
}

bool TraceWriter::finish(std::string* error) {
  // A failed flush skips commit, so error_ keeps the first reason.
  if (flush() && out_.commit(&error_)) return true;
  *error = error_;
  out_.discard();
  return false;
}

}  // namespace loader
