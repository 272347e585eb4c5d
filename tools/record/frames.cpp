#include "tools/record/frames.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <filesystem>

#include "host/png_file.h"
#include "host/whole_file.h"

namespace loader {

std::string FrameWriter::file_name(int64_t n) {
  char name[32];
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

void FrameWriter::add(int64_t n, pc::Image image) {
  if (last_ && image.rgb == last_->rgb && image.width == last_->width) return add_same(n);
  auto job = std::make_unique<Job>();
  job->file = folder_ + "/" + file_name(n);
  last_ = std::make_shared<const pc::Image>(std::move(image));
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
  std::unique_lock lock(mu_);
  wake_adder_.wait(lock, [&] { return queue_.size() < max_in_flight_; });
  job->seq = next_seq_++;
  queue_.push_back(std::move(job));
  // A link at the head can go in place at once.
  while (!queue_.empty() && queue_.front()->encoded) {
    put_in_place(*queue_.front());
    queue_.pop_front();
    if (next_to_encode_ > 0) --next_to_encode_;
  }
  wake_workers_.notify_one();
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
      if (stopping_) return;
      wake_workers_.wait(lock);
      continue;
    }
    Job* job = queue_[next_to_encode_++].get();
    auto image = std::move(job->image);
    lock.unlock();
    std::vector<uint8_t> png;
    std::string error;
    pc::encode_png(*image, true, &png, &error, job->file);
    image.reset();
    lock.lock();
    job->png = std::move(png);
    job->error = std::move(error);
    job->encoded = true;
    // Files go in place in frame order: whoever finds the head done does it.
    bool moved = false;
    while (!queue_.empty() && queue_.front()->encoded) {
      put_in_place(*queue_.front());
      queue_.pop_front();
      if (next_to_encode_ > 0) --next_to_encode_;
      moved = true;
    }
    if (moved) wake_adder_.notify_all();
  }
}

void FrameWriter::put_in_place(Job& job) {
  if (!error_.empty()) return;  // after a failure nothing more is written
  std::error_code ec;
  std::filesystem::remove(job.file, ec);
  if (job.png.empty() && job.error.empty()) {  // a second name of the frame before
    if (!last_file_.empty()) {
      std::filesystem::create_hard_link(last_file_, job.file, ec);
      if (!ec) {
        ++written_;
        return;
      }
    }
    job.png = last_png_;
  }
  std::string error = job.error;
  if (error.empty() && pc::write_whole_file(job.file, job.png, &error)) {
    last_file_ = job.file;
    last_png_ = std::move(job.png);
    ++written_;
  } else {
    error_ = error;
  }
}

bool FrameWriter::finish(std::string* error) {
  {
    std::unique_lock lock(mu_);
    stopping_ = true;
  }
  wake_workers_.notify_all();
  for (auto& t : threads_) t.join();
  threads_.clear();
  std::lock_guard lock(mu_);
  for (; !queue_.empty() && queue_.front()->encoded; queue_.pop_front()) put_in_place(*queue_.front());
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

}  // namespace loader
