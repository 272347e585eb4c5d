// The run's current folder, where the program looks for its main module and
// writes its temporary module file: a folder given as it is, or a private
// folder made for one run, holding a copy of what the program reads there,
// so runs at once never meet each other's files. A private folder goes when
// the RunFolder does; one that a process killed outright left behind goes
// when the next private folder of the same name is made.
#pragma once

#include <string>

namespace pc {

class RunFolder {
 public:
  RunFolder() = default;
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;

  // Uses dir as it is; false when it is not a folder, with a reason that
  // names it ("DIR is not a folder") for the caller to say where DIR came from.
  bool use(const std::string& dir, std::string* error);
  // Makes a private folder NAME.XXXXXX in parent and copies into it the
  // files of source that the program reads from its current folder; false
  // with a reason. Removes first the folders NAME.XXXXXX there that
  // processes now gone left behind.
  bool make_private(const std::string& source, const std::string& parent, const std::string& name, std::string* error);
  // Removes a private folder now (also done at destruction).
  void remove();

  const std::string& path() const { return path_; }
  // The descriptor of a private folder's owner file, locked while it is
  // open (-1 for a folder used as it is). A child that keeps it open
  // across exec keeps the folder from being taken for left behind.
  int lock() const { return lock_; }

 private:
  std::string path_;
  bool own_ = false;
  int lock_ = -1;  // the owner file's, locked while this process lives
};

// Whether dir holds every file the program reads from its current folder.
bool holds_what_the_program_reads(const std::string& dir);

// The system's folder for temporary files ($TMPDIR, else /tmp).
std::string temp_folder();
// The user's folder for a session's private files ($XDG_RUNTIME_DIR when it
// is a folder this process may make files in), else temp_folder().
std::string runtime_folder();

}  // namespace pc
