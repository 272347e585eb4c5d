// A program's run in a window.
#include "platform/sdl/window_run.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/pc/run.h"

namespace pc {

// Runs the program on the calling thread, its waits turning the window, or on a worker while the
// calling thread loops over turns. Either way the program's end is published as program_done under
// the shared lock, which end_now() also reads.
WindowRun::WindowRun(Machine& m, SdlShared& shared, Threads threads, Turn turn, std::function<void()> wake)
    : m_(m), shared_(shared), threads_(threads), turn_(std::move(turn)), wake_(std::move(wake)) {
  // With a thread of its own, the program wakes a turn that waits when it
  // hands over a new picture.
  if (threads_ == Threads::kProgramsOwn) shared_.frames.on_new_picture = wake_;
}

int WindowRun::run(const std::function<void()>& program) {
  ServeWindow serve;
  if (threads_ == Threads::kWindows) serve = turn_;
  SdlBackend backend(m_, shared_, serve);
  m_.backend = &backend;
  int code = 0;
  const auto run_to_end = [&] {
    code = run_program(m_, program);
    {
      std::lock_guard lock(shared_.mu);
      shared_.program_done = true;
      shared_.ended_itself = !shared_.quit;
    }
    // Comes after the flag is set: a turn waiting without limit then returns to a loop that sees
    // it, instead of sleeping again with no further wake due.
    wake_();
  };
  if (threads_ == Threads::kWindows) {
    run_to_end();
  } else {
    std::thread worker(run_to_end);
    for (;;) {
      {
        std::lock_guard lock(shared_.mu);
        if (shared_.program_done) break;
      }
      turn_(-1);
    }
    worker.join();
  }
  // The backend is a local of this call, so the machine must not keep its address.
  m_.backend = nullptr;
  std::lock_guard lock(shared_.mu);
  // SIGTERM stores 128 + 15 = 143, which wins over the program's code; a quit with code 0 returns
  // the program's own.
  return shared_.quit && shared_.quit_code != 0 ? shared_.quit_code : code;
}

void WindowRun::end_now(int code) {
  const auto program_done = [&] {
    std::lock_guard lock(shared_.mu);
    return shared_.program_done;
  };
  // The lock is dropped between looks, so the worker can take it to set the flag.
  if (threads_ == Threads::kProgramsOwn) {
    while (!program_done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } else if (!program_done()) {
    end_program_at_once(m_, code);
  }
}

}  // namespace pc
