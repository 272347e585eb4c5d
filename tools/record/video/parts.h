// The video's pictures encoded in parts on several threads: the frames are
// cut into parts of a fixed length, each encoded on a worker thread by an
// encoder that starts with it (or, for a codec that codes every frame alone,
// the worker's), starting with a keyframe, and the parts' packets are handed
// back in order: the same frames give the same packets whichever worker
// took which part. One encoder alone uses only a few cores at this size;
// parts use them all.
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
#include "tools/record/video/codecs.h"

namespace loader::video {

// What one frame of the video shows: the display at a retrace.
struct Shown {
  pc::Screen screen;
  int64_t retrace_count = 1;  // retraces begun by then (blink and cursor phases)
};

// Owned packets, in order.
using Packets = std::vector<AVPacket*>;
void free_packets(Packets& p);

class PartEncoders {
 public:
  // settings.part_frames is the part's length in frames; packet_room:
  // the bytes of encoded packets that finished parts behind an unfinished
  // one may hold before add() waits for it.
  PartEncoders(const PictureSettings& settings, int workers, size_t packet_room);
  ~PartEncoders();  // abandons what is not finished
  PartEncoders(const PartEncoders&) = delete;
  PartEncoders& operator=(const PartEncoders&) = delete;

  // The next frame; the same pointer as the frame before shows the same
  // picture, drawn once. Waits while many parts are unfinished or their
  // packets outgrow their room, so memory stays bounded, unless stopping()
  // says so; false once an encoder failed.
  bool add(std::shared_ptr<const Shown> shown, const std::function<bool()>& stopping);
  // No more frames.
  void close();
  // The packets of the finished parts, in frame order, each part whole.
  // done: the parts finished now; closed: waits for every part that has all
  // its frames; all: waits for every part added (after close()). A wait
  // ends early once stopping() says so.
  enum class Take { done, closed, all };
  Packets take(Take which, const std::function<bool()>& stopping = {});
  // Stops: the packets of the parts finished now, in order, and of the
  // frames of the oldest unfinished part encoded so far (it ends with the
  // frame being encoded now); the rest is dropped.
  Packets abandon();

  int64_t frames() const;       // frames added
  int64_t handed_back() const;  // frames whose packets take() or abandon() handed back
  std::string error() const;    // the first encoder's failure, or empty

 private:
  struct Part {
    int64_t first = 0;  // the frame number of its first frame
    std::vector<std::shared_ptr<const Shown>> frames;
    bool closed = false, taken = false, done = false;
    Packets packets;
    size_t bytes = 0;    // of its packets
    int64_t count = 0;   // frames encoded, a packet each
    bool whole = false;  // every frame it was given, encoded
  };
  void work();
  void encode(Part& part, class PictureMaker& maker, AVCodecContext*& encoder, AVFrame* frame);
  size_t unfinished() const;  // under mu_

  PictureSettings settings_;
  size_t limit_;  // parts unfinished at most
  size_t packet_room_;
  std::vector<std::thread> threads_;
  mutable std::mutex mu_;
  std::condition_variable wake_workers_, wake_adder_;
  std::condition_variable more_frames_;  // for workers that caught up with their part
  int waiting_for_frames_ = 0;
  std::deque<std::unique_ptr<Part>> parts_;  // from the oldest not handed back
  int64_t next_frame_ = 0;
  int64_t handed_back_ = 0;
  size_t bytes_ = 0;  // of the packets in parts_
  bool stopping_ = false, abandon_ = false;
  std::string error_;
};

}  // namespace loader::video
