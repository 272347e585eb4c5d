// Writing outputs safely. A regular file (or a new name) is written to a fresh
// file beside it, renamed over the target only when every byte is written, so
// a reader never sees half a file. A device, FIFO or terminal cannot be
// replaced: it is written in place. Standard output is written in place too.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace host {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { discard(); }

  // Opens path for writing; a FIFO waits here until it has a reader, or
  // until the stop flag is set (then interrupted()). Through a symbolic link
  // the file it names is written, made where it points if need be, where the
  // kernel's fs.protected_symlinks would follow the link: not one of another
  // user's in a sticky folder anyone may write to, unless that user owns the
  // folder. False with "cannot write PATH: reason" on failure (a folder, a
  // missing folder, no permission, links that go round or are not followed).
  bool open(const std::string& path, std::string* error);
  // Standard output, written in place.
  void open_stdout();

  // Once *flag is non-zero, a write in place that would have to wait (a FIFO
  // nobody reads) gives up instead; interrupted() then says so. Waits in
  // place look at the flag at least every 50 ms.
  void stop_on(const std::atomic<int>* flag) { stop_ = flag; }

  bool write(std::span<const uint8_t> data, std::string* error);
  // Overwrites bytes written before, at an offset from the file's start; only
  // where can_rewrite() says so (a file being replaced, or standard output
  // redirected to the start of a regular file).
  bool can_rewrite() const { return rewrite_base_ >= 0; }
  bool rewrite(uint64_t offset, std::span<const uint8_t> data, std::string* error);

  // Finishes the file: the fresh file takes the target's name. False with a
  // reason; nothing is then left beside the target.
  bool commit(std::string* error);
  // Gives up: the target keeps what it had and nothing is left beside it.
  void discard();

  bool is_open() const { return fd_ >= 0; }
  bool interrupted() const { return interrupted_; }
  const std::string& name() const { return name_; }

 private:
  bool fail(int err, std::string* error);
  void note_kind();                        // pipe_ from what fd_ is
  bool wait_for_room(std::string* error);  // false once stopping with no room

  std::string name_;    // as the user wrote it, for messages
  std::string target_;  // what the fresh file is renamed to
  std::string fresh_;   // the fresh file beside the target; empty when in place
  int fd_ = -1;
  bool own_fd_ = false;
  int64_t rewrite_base_ = -1;
  bool interrupted_ = false;
  bool pipe_ = false;  // a FIFO, pipe or socket
  const std::atomic<int>* stop_ = nullptr;
};

// Whether path can take an output: a new name in a folder that takes files, a
// regular file there, or a writable device or FIFO. Leaves nothing behind.
bool check_output(const std::string& path, std::string* error);

// The file an output to path writes: path, or through symbolic links the
// name they lead to.
std::string output_target(const std::string& path);

// False with "cannot write PATH: reason" in *error on failure; the target is
// then untouched and no temporary file is left. stop: as OutputFile::stop_on.
bool write_whole_file(const std::string& path, std::span<const uint8_t> data, std::string* error,
                      const std::atomic<int>* stop = nullptr);

inline bool write_whole_file(const std::string& path, std::string_view text, std::string* error,
                             const std::atomic<int>* stop = nullptr) {
  return write_whole_file(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), error, stop);
}

}  // namespace host
