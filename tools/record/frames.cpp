/*
 * Turns the display into numbered PNG files, encoded on several threads but put in place in frame
 * order. VideoFrames::frame() scales a picture and hands it to FrameWriter, where add() and
 * add_same() queue jobs for the work() threads. Whichever thread finds the head of the queue
 * encoded writes it out. mu_ guards the queue, the counts and error_, but not last_, so frames
 * must be added from one thread. finish() comes after the last add, since it ends the workers.
 */
#include "tools/record/frames.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "host/png_file.h"
#include "host/whole_file.h"
#include "platform/pc/pc.h"
#include "tools/record/options_check.h"

namespace loader {

std::string FrameWriter::file_name(int64_t n) {
  char name[32];
  // Six digits are a minimum: frame 42 gives 000042.png, and frame 1000000 keeps its seven.
  std::snprintf(name, sizeof name, "%06lld.png", static_cast<long long>(n));
  return name;
}

FrameWriter::FrameWriter(std::string folder, int threads) : folder_(std::move(folder)) {
  threads = std::max(threads, 1);
  max_in_flight_ = static_cast<size_t>(threads) * 3;
  for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

FrameWriter::~FrameWriter() {
  std::string ignored;
  finish(&ignored);
}

void FrameWriter::add(int64_t n, host::IndexedImage image) {
  if (last_ && image.index == last_->index && image.palette == last_->palette && image.width == last_->width)
    return add_same(n);
  auto job = std::make_unique<Job>();
  job->file = folder_ + "/" + file_name(n);
  last_ = std::make_shared<const host::IndexedImage>(std::move(image));
  job->image = last_;
  enqueue(std::move(job));
}

void FrameWriter::add_same(int64_t n) {
  auto job = std::make_unique<Job>();
  job->file = folder_ + "/" + file_name(n);
  job->encoded = true;  // nothing to encode: a second name
  enqueue(std::move(job));
}

void FrameWriter::enqueue(std::unique_ptr<Job> job) {
  // Read before the job is moved into the queue, which leaves the pointer null.
  const bool to_encode = job->image != nullptr;
  std::unique_lock lock(mu_);
  wake_adder_.wait(lock, [&] { return queue_.size() < max_in_flight_; });
  job->seq = next_seq_++;
  queue_.push_back(std::move(job));
  if (to_encode) wake_workers_.notify_one();
  put_done_in_place(lock);  // a link at the head can go in place at once
}

void FrameWriter::work() {
  // Signals are the run's to see, on the thread that can end it.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  std::unique_lock lock(mu_);
  for (;;) {
    // The oldest frame nobody encodes yet.
    while (next_to_encode_ < queue_.size() && !queue_[next_to_encode_]->image) ++next_to_encode_;
    if (next_to_encode_ >= queue_.size()) {
      // Looked at only when nothing is left to encode, so frames queued before finish() are still
      // encoded.
      if (stopping_) return;
      wake_workers_.wait(lock);
      continue;
    }
    // The pointer stays good while unlocked: a job leaves the queue only once encoded is set,
    // which happens below under the lock.
    Job* job = queue_[next_to_encode_++].get();
    auto image = std::move(job->image);
    lock.unlock();
    std::vector<uint8_t> png;
    std::string error;
    host::encode_png(*image, &png, &error, job->file);
    image.reset();
    lock.lock();
    job->png = std::move(png);
    job->error = std::move(error);
    job->encoded = true;
    put_done_in_place(lock);
  }
}

void FrameWriter::put_done_in_place(std::unique_lock<std::mutex>& lock) {
  // Files go in place in frame order, one thread at a time: whoever finds the
  // head done does it, and takes what is done behind it meanwhile. The lock
  // is let go while a file is written, so the others go on encoding.
  if (putting_) return;
  putting_ = true;
  bool moved = false;
  // The head is checked again after each write, under the lock that also covers clearing putting_,
  // so a job finished meanwhile is not missed.
  while (!queue_.empty() && queue_.front()->encoded) {
    std::unique_ptr<Job> job = std::move(queue_.front());
    queue_.pop_front();
    // The pop shifts every index down: 3 becomes 2 for the same job. It is already 0 when a link
    // leaves before a worker has stepped over it.
    if (next_to_encode_ > 0) --next_to_encode_;
    if (!error_.empty()) continue;  // after a failure nothing more is written
    lock.unlock();
    std::string error;
    const bool ok = put_in_place(*job, &error);
    lock.lock();
    if (ok) ++written_;
    else error_ = error;
    moved = true;
  }
  putting_ = false;
  if (moved) wake_adder_.notify_all();
}

bool FrameWriter::put_in_place(Job& job, std::string* error) {
  std::error_code ec;
  // create_hard_link fails if the name exists, as after an earlier run into the same folder.
  std::filesystem::remove(job.file, ec);
  if (job.png.empty() && job.error.empty()) {  // a second name of the frame before
    if (!last_file_.empty()) {
      std::filesystem::create_hard_link(last_file_, job.file, ec);
      if (!ec) return true;
    }
    // Without a link the kept bytes are written as a full copy, and later repeats link to that
    // copy.
    job.png = last_png_;
  }
  *error = job.error;
  if (!error->empty() || !host::write_whole_file(job.file, job.png, error)) return false;
  last_file_ = job.file;
  last_png_ = std::move(job.png);
  return true;
}

bool FrameWriter::finish(std::string* error) {
  {
    std::unique_lock lock(mu_);
    stopping_ = true;
  }
  wake_workers_.notify_all();
  for (auto& t : threads_) t.join();
  // Emptied so that the destructor's call after an earlier finish() has nothing to join.
  threads_.clear();
  std::unique_lock lock(mu_);
  put_done_in_place(lock);
  if (error_.empty()) return true;
  *error = error_;
  return false;
}

int64_t FrameWriter::written() const {
  std::lock_guard lock(mu_);
  return written_;
}

bool FrameWriter::failed() const {
  std::lock_guard lock(mu_);
  return !error_.empty();
}

void VideoFrames::frame(const pc::Frame& f, bool joins) {
  if (writer_->failed()) return;
  for (int64_t r = f.retrace; r <= pc::last_retrace(f); ++r) {
    const int64_t number = pc::retrace_number(r);
    each_(number * pc::kFrameNs);
    // Only a frame's first retrace can need drawing: one covering three retraces makes at most one
    // add() and two or three add_same() calls. joins counts only once a picture was added, as a
    // repeat needs one before it.
    if (r == f.retrace && !(joins && added_))
      writer_->add(number,
                   pc::scale_nearest(pc::render_indexed(f.screen, r), FrameWriter::kWidth, FrameWriter::kHeight));
    else writer_->add_same(number);
    added_ = true;
  }
}

bool make_frames_folder(const std::string& folder, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Goes by the folder being there, not by ec.
  if (!std::filesystem::is_directory(folder)) {
    *error = "cannot make the frames folder " + folder;
    return false;
  }
  return host::check_output(folder + "/" + FrameWriter::file_name(0), error);
}

// A count of 0 still gives one encoder; 32 gives 16.
int frame_encoders() { return static_cast<int>(std::clamp(usable_cores(), 1u, 16u)); }

}  // namespace loader
