// The run's current folder. With --dir it is that folder. Without, it is a
// private temporary folder holding a copy of the main module from the
// recorder's folder, so the files the program creates there never meet
// another recording's or the run folder's, and the run sees the same DOS
// folder every time. The private folder goes when the recording ends.
#pragma once

#include <string>

namespace loader {

class RunFolder {
 public:
  RunFolder() = default;
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  // Uses dir as it is; false with a reason when it is not a folder.
  bool use(const std::string& dir, std::string* error);
  // Makes a private folder and copies into it the files of source that the
  // program reads from its current folder; false with a reason.
  bool make_private(const std::string& source, std::string* error);

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool own_ = false;
};

}  // namespace loader
