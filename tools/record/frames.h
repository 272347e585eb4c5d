// Video frames: a 640x480 8-bit palette PNG of the display at every retrace, numbered by
// retrace from 000000.png. PNGs are encoded on worker threads while the run
// goes on; files are put in place in frame order, and a frame like the one
// before it is the same file under a second name (a hard link).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/screen/display.h"
#include "platform/screen/retrace.h"

namespace loader {

class FrameWriter {
 public:
  static constexpr int kWidth = 640, kHeight = 480;

  // threads: encoders to use (at least one).
  FrameWriter(std::string folder, int threads);
  ~FrameWriter();  // waits for the frames handed over
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  // Hands over frame number n, already at 640x480. Waits while many frames
  // are still being encoded, so memory stays bounded.
  void add(int64_t n, host::IndexedImage image);
  // Hands over frame number n, the same picture as the frame before it.
  void add_same(int64_t n);
  // Waits until every frame handed over is in place; false with the first
  // failure's reason.
  bool finish(std::string* error);

  int64_t written() const;  // frames in place so far
  bool failed() const;

  // The file name of frame n in the folder.
  static std::string file_name(int64_t n);

 private:
  struct Job {
    int64_t seq;
    std::string file;
    std::shared_ptr<const host::IndexedImage> image;  // null: a second name of the frame before
    std::vector<uint8_t> png;
    bool encoded = false;
    std::string error;
  };

  void enqueue(std::unique_ptr<Job> job);
  void work();
  void put_done_in_place(std::unique_lock<std::mutex>& lock);  // lock holds mu_
  bool put_in_place(Job& job, std::string* error);             // by the one thread putting, in order

  std::string folder_;
  std::shared_ptr<const host::IndexedImage> last_;  // the newest distinct frame
  std::vector<std::thread> threads_;
  mutable std::mutex mu_;
  std::condition_variable wake_workers_, wake_adder_;
  std::deque<std::unique_ptr<Job>> queue_;  // in order, from the oldest not yet in place
  size_t next_to_encode_ = 0;               // index into queue_
  int64_t next_seq_ = 0;
  bool stopping_ = false;
  size_t max_in_flight_;
  bool putting_ = false;           // a thread is putting files in place
  std::string last_file_;          // the newest distinct frame's file (the putting thread's)
  std::vector<uint8_t> last_png_;  // and its bytes, should a link fail
  int64_t written_ = 0;
  std::string error_;
};

// The display at every retrace into a FrameWriter, at 640x480 as a 4:3
// monitor shows every mode, numbered by retrace from 0. A picture is drawn
// once and handed on for each retrace it stood for.
class VideoFrames final : public pc::DisplayOutput {
 public:
  // each: called before every frame with the time of its retrace.
  VideoFrames(std::unique_ptr<FrameWriter> writer, std::function<void(int64_t)> each)
      : writer_(std::move(writer)), each_(std::move(each)) {}
  FrameWriter& writer() { return *writer_; }
  void frame(const pc::Frame& f, bool joins) override;

 private:
  std::unique_ptr<FrameWriter> writer_;
  std::function<void(int64_t)> each_;
  bool added_ = false;  // a picture went to the writer
};

// The frames folder made, and its first frame's name checked writable; false
// with the reason.
bool make_frames_folder(const std::string& folder, std::string* error);

// How many PNG encoders the frames take: one a core this process may use, at
// most 16.
int frame_encoders();

}  // namespace loader
