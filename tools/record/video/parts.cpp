#include "tools/record/video/parts.h"

#include <malloc.h>
#include <pthread.h>

#include <chrono>
#include <csignal>

#include "tools/record/video/ffmpeg_libs.h"
#include "tools/record/video/picture.h"

namespace loader::video {

void free_packets(Packets& p) {
  for (AVPacket*& packet : p) ff().av_packet_free(&packet);
  p.clear();
}

PartEncoders::PartEncoders(const PictureSettings& settings, int workers, size_t packet_room)
    : settings_(settings), packet_room_(packet_room) {
  workers = std::max(workers, 1);
  limit_ = static_cast<size_t>(workers) + 2;
  for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

PartEncoders::~PartEncoders() {
  {
    std::lock_guard lock(mu_);
    stopping_ = abandon_ = true;
  }
  wake_workers_.notify_all();
  more_frames_.notify_all();
  for (auto& t : threads_) t.join();
  for (auto& part : parts_) free_packets(part->packets);
}

size_t PartEncoders::unfinished() const {
  size_t n = 0;
  for (const auto& part : parts_) n += part->done ? 0 : 1;
  return n;
}

bool PartEncoders::add(std::shared_ptr<const Shown> shown, const std::function<bool()>& stopping) {
  std::unique_lock lock(mu_);
  if (!error_.empty()) return false;
  if (parts_.empty() || parts_.back()->closed) {
    auto part = std::make_unique<Part>();
    part->first = next_frame_;
    part->frames.reserve(static_cast<size_t>(settings_.part_frames));
    parts_.push_back(std::move(part));
    wake_workers_.notify_one();  // a part for an idle worker
  }
  Part& part = *parts_.back();
  part.frames.push_back(std::move(shown));
  ++next_frame_;
  if (part.frames.size() >= static_cast<size_t>(settings_.part_frames)) part.closed = true;
  // Only a worker that has caught up with its part waits for its frames.
  if (waiting_for_frames_ > 0) more_frames_.notify_all();
  // Far enough ahead, or the finished parts behind the oldest one hold their
  // room's worth of packets: wait for the oldest, looking at the stop flag
  // now and then. (Finished parts at the front are the caller's to take.)
  while (error_.empty() && !parts_.front()->done && (unfinished() > limit_ || bytes_ > packet_room_)) {
    if (stopping && stopping()) break;
    wake_adder_.wait_for(lock, std::chrono::milliseconds(50));
  }
  return error_.empty();
}

void PartEncoders::close() {
  std::lock_guard lock(mu_);
  if (!parts_.empty()) parts_.back()->closed = true;
  wake_workers_.notify_all();
  more_frames_.notify_all();
}

Packets PartEncoders::take(Take which, const std::function<bool()>& stopping) {
  std::unique_lock lock(mu_);
  Packets out;
  for (;;) {
    while (!parts_.empty() && parts_.front()->done) {
      Part& front = *parts_.front();
      out.insert(out.end(), front.packets.begin(), front.packets.end());
      front.packets.clear();
      bytes_ -= front.bytes;
      handed_back_ += front.count;
      parts_.pop_front();
    }
    if (which == Take::done || parts_.empty() || !error_.empty()) return out;
    if (which == Take::closed && !parts_.front()->closed) return out;
    if (stopping && stopping()) return out;
    wake_adder_.wait_for(lock, std::chrono::milliseconds(50));
  }
}

Packets PartEncoders::abandon() {
  std::unique_lock lock(mu_);
  stopping_ = abandon_ = true;
  wake_workers_.notify_all();
  more_frames_.notify_all();
  // The oldest unfinished part, if a worker has it, ends with the frame being
  // encoded now: its packets so far follow on from the finished parts.
  for (auto& part : parts_) {
    if (part->done) continue;
    if (part->taken) wake_adder_.wait(lock, [&] { return part->done; });
    break;
  }
  Packets out;
  while (!parts_.empty() && parts_.front()->done) {
    Part& front = *parts_.front();
    out.insert(out.end(), front.packets.begin(), front.packets.end());
    front.packets.clear();
    handed_back_ += front.count;
    bytes_ -= front.bytes;
    const bool whole = front.whole;
    parts_.pop_front();
    if (!whole) break;
  }
  for (auto& part : parts_) free_packets(part->packets);
  return out;
}

int64_t PartEncoders::frames() const {
  std::lock_guard lock(mu_);
  return next_frame_;
}

int64_t PartEncoders::handed_back() const {
  std::lock_guard lock(mu_);
  return handed_back_;
}

std::string PartEncoders::error() const {
  std::lock_guard lock(mu_);
  return error_;
}

void PartEncoders::work() {
  // Signals are the run's to see, on the thread that can end it.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  PictureMaker maker(settings_.width, settings_.height, half_resolution_colour(settings_.container), settings_.native);
  // An encoder that codes every frame alone may go on from part to part;
  // any other starts afresh for each: what it carries from one part to the
  // next (its rate control's history, the numbers of its keyframes) would
  // make a part's bytes depend on which worker took it, and the file differ
  // from run to run.
  AVCodecContext* kept = nullptr;
  // The worker's picture, drawn into in place from part to part.
  AVFrame* frame = ff().av_frame_alloc();
  std::unique_lock lock(mu_);
  for (;;) {
    Part* part = nullptr;
    for (auto& p : parts_)
      if (!p->taken && !abandon_) {
        part = p.get();
        break;
      }
    if (!part) {
      if (stopping_) {
        ff().avcodec_free_context(&kept);
        ff().av_frame_free(&frame);
        return;
      }
      wake_workers_.wait(lock);
      continue;
    }
    part->taken = true;
    lock.unlock();
    encode(*part, maker, kept, frame);
    // What the part's packets and a fresh encoder left free in the heaps
    // goes back to the system once a part, not kept for the next (with a
    // lossless encoder's room, 5 MB of the recorder's 300 at 1440x1080).
    malloc_trim(0);
    if (!each_frame_alone(settings_.container)) ff().avcodec_free_context(&kept);
    lock.lock();
    part->done = true;
    wake_adder_.notify_all();
  }
}

void PartEncoders::encode(Part& part, PictureMaker& maker, AVCodecContext*& ctx, AVFrame* frame) {
  std::string error;
  if (!ctx) ctx = open_picture_encoder(settings_, &error);
  AVPacket* packet = ff().av_packet_alloc();
  Packets made;
  // The picture drawn last, kept so that no other can take its address;
  // the part lets go of each frame as it takes it.
  std::shared_ptr<const Shown> drawn;
  int r = 0;
  auto receive = [&] {
    while ((r = ff().avcodec_receive_packet(ctx, packet)) == 0) {
      made.push_back(ff().av_packet_clone(packet));
      ff().av_packet_unref(packet);
    }
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) r = 0;
  };
  if (ctx && frame && packet) {
    if (!frame->buf[0]) {
      frame->format = ctx->pix_fmt;
      frame->width = ctx->width;
      frame->height = ctx->height;
      frame->color_range = ctx->color_range;
      frame->colorspace = ctx->colorspace;
      if ((r = ff().av_frame_get_buffer(frame, 0)) < 0) error = av_error("cannot make a video frame", r);
    }
  } else if (error.empty()) {
    error = "out of memory";
  }
  size_t given = 0;
  for (; error.empty(); ++given) {
    std::shared_ptr<const Shown> shown;
    {
      std::unique_lock lock(mu_);
      ++waiting_for_frames_;
      more_frames_.wait(lock, [&] { return abandon_ || given < part.frames.size() || part.closed; });
      --waiting_for_frames_;
      if (abandon_ || given >= part.frames.size()) break;
      shown = std::move(part.frames[given]);
    }
    // A codec that codes every frame alone gives the same bytes for the
    // same picture: the packet before again, at this frame's time (half the
    // frames of the show, as it moves at 35 Hz or slower).
    if (shown == drawn && each_frame_alone(settings_.container) && !made.empty()) {
      AVPacket* again = ff().av_packet_clone(made.back());
      if (!again) {
        error = "out of memory";
        break;
      }
      again->pts = again->dts = part.first + static_cast<int64_t>(given);
      made.push_back(again);
      continue;
    }
    // Drawn over in place, whether or not the encoder still holds the frame
    // it was given last: the encoders here read a frame only while they
    // encode it (the lossy ones copy it in; FFV1 keeps a reference to it
    // until the next but never reads it again). Making it writable would
    // copy the whole frame into new memory each time.
    if (shown != drawn) {
      if (!maker.draw(pc::render(shown->screen, shown->retrace_count), frame)) {
        error = "cannot convert the picture's colours";
        break;
      }
      drawn = std::move(shown);
    }
    frame->pts = part.first + static_cast<int64_t>(given);
    // Each part starts with a keyframe, so it can follow any other.
    frame->pict_type = given == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
    if ((r = ff().avcodec_send_frame(ctx, frame)) < 0) {
      error = av_error("cannot encode a video frame", r);
      break;
    }
    receive();
    if (r < 0) error = av_error("cannot encode a video frame", r);
  }
  // An encoder that keeps frames back is drained, and the next part gets a
  // fresh one; the encoders as set up give each frame's packet at once.
  if (error.empty() && ctx && made.size() < given) {
    ff().avcodec_send_frame(ctx, nullptr);
    receive();
    if (r < 0) error = av_error("cannot encode a video frame", r);
    ff().avcodec_free_context(&ctx);
  }
  if (!error.empty()) ff().avcodec_free_context(&ctx);
  ff().av_packet_free(&packet);
  size_t bytes = 0;
  for (const AVPacket* p : made) bytes += static_cast<size_t>(p->size);
  std::lock_guard lock(mu_);
  part.whole = error.empty() && part.closed && given == part.frames.size() && made.size() == given;
  part.packets = std::move(made);
  part.bytes = bytes;
  part.count = static_cast<int64_t>(part.packets.size());
  bytes_ += bytes;
  // The pictures are drawn: let them go.
  part.frames.clear();
  part.frames.shrink_to_fit();
  if (!error.empty() && error_.empty() && !abandon_) error_ = error;
}

}  // namespace loader::video
