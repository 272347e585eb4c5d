// The trace file: one line per event, "SECONDS EVENT retrace=N", written as
// the run goes. To a stream (a pipe, a terminal) each line goes out at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/whole_file.h"

namespace loader {

class TraceWriter {
 public:
  // Opens path ("-": standard output); false with a reason.
  bool open(const std::string& path, std::string* error);
  void stop_on(const std::atomic<int>* flag) { out_.stop_on(flag); }

  // Adds the event's line at program time t; false once writing failed.
  bool add(int64_t t_ns, std::string_view event);
  // Writes the rest and puts the file in place; false with the first failure.
  bool finish(std::string* error);

  bool is_open() const { return out_.is_open(); }
  bool failed() const { return !error_.empty(); }
  bool interrupted() const { return out_.interrupted(); }

 private:
  bool flush();

  host::OutputFile out_;
  std::string buffer_;
  std::string error_;
};

// "12.345678": seconds with six decimals.
std::string seconds_text(int64_t t_ns);

}  // namespace loader
