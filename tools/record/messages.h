// The recorder's own lines on stderr, and its progress line.
#pragma once

#include <cstdint>
#include <string>

namespace loader {

// A line of the recorder's own on stderr; what it quotes from the command
// line or a file is shown escaped.
void say(const std::string& line);

// The progress line on a terminal: rewritten in place, cleared before any
// other line so the two never mix.
class Progress {
 public:
  explicit Progress(bool on) : on_(on) {}
  ~Progress() { clear(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // At most five times a second: the run's time of its end, and the frames
  // written when frames >= 0.
  void show(int64_t t_ns, int64_t end_ns, int64_t frames);
  void clear();

 private:
  bool on_;
  bool shown_ = false;
  int64_t next_ns_ = 0;
};

}  // namespace loader
