// Output paths: the check made before a run and the opening at the run give
// every kind of path one verdict, one reason and one way of writing it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "host/whole_file.h"
#include "tests/support/run_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::write_file;

// Puts each kind of path first through the check and then through the real opening, and holds both
// to the same verdict and the same message. The names in the scratch folder are listed before each
// case and again after the check and after the discard, so a leftover temporary file would show as
// an extra name. The second test writes through a symbolic link and looks at what then stands in
// the folder.
std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Binding is what creates the socket file, and closing the descriptor does not remove it. The
// ASSERT macros return from this helper alone, so the calling test goes on after a failure here.
void make_socket(const std::string& path) {
  sockaddr_un addr{};
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  addr.sun_family = AF_UNIX;
  // The extra byte is the terminating NUL; the strict less-than above keeps room for it.
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);  // the socket file stays
}

TEST(OutputPath, TheCheckAndTheOpeningAgreeOnEveryKind) {
  ScratchDir dir;
  write_file(dir.file("plain"), {1, 2, 3});
  fs::create_directory(dir.file("folder"));
  fs::create_symlink(dir.file("plain"), dir.file("to-plain"));
  fs::create_symlink(dir.file("folder"), dir.file("to-folder"));
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  make_socket(dir.file("socket"));
  // A reader, so that opening the FIFO for writing does not wait for one.
  const int reader = ::open(dir.file("fifo").c_str(), O_RDONLY | O_NONBLOCK);
  // O_NONBLOCK lets the read end open with no writer yet. It must stay open until the loop is
  // over, since the FIFO case opens the other end.
  ASSERT_GE(reader, 0);

  const struct {
    const char* what;
    std::string path;
    const char* refused;  // the reason, or nullptr where the path takes the output
    bool in_place;        // written as it stands rather than replaced
  } cases[] = {
      {"a new name", dir.file("new"), nullptr, false},
      {"a regular file", dir.file("plain"), nullptr, false},
      {"a link to a regular file", dir.file("to-plain"), nullptr, false},
      {"a FIFO", dir.file("fifo"), nullptr, true},
      {"a device", "/dev/null", nullptr, true},
      {"a folder", dir.file("folder"), "it is a folder", false},
      {"a link to a folder", dir.file("to-folder"), "it is a folder", false},
      {"a socket", dir.file("socket"), "not a regular file, device or FIFO", false},
      {"a name in a missing folder", dir.file("no/such"), "No such file or directory", false},
  };
  for (const auto& c : cases) {
    const auto before = entries(dir.path);
    std::string checked, opened;
    // The check runs before the opening, so "a new name" is still missing when it is judged.
    const bool check_ok = host::check_output(c.path, &checked);
    EXPECT_EQ(entries(dir.path), before) << c.what << ": the check left something behind";
    host::OutputFile out;
    const bool open_ok = out.open(c.path, &opened);
    EXPECT_EQ(check_ok, c.refused == nullptr) << c.what << ": " << checked;
    EXPECT_EQ(open_ok, check_ok) << c.what << ": " << opened;
    EXPECT_EQ(opened, checked) << c.what;
    if (c.refused) {
      EXPECT_EQ(checked, "cannot write " + c.path + ": " + c.refused) << c.what;
    } else {
      // Asked only of accepted paths: /dev/null has in_place true, so can_rewrite() must be false,
      // and a regular file the other way round.
      EXPECT_EQ(!out.can_rewrite(), c.in_place) << c.what;
    }
    // Discarding takes back even "a new name", so the listing matches again and the next case
    // starts from the same folder.
    out.discard();
    EXPECT_EQ(entries(dir.path), before) << c.what << ": the opening left something behind";
  }
  ::close(reader);
}

TEST(OutputPath, AFileBehindALinkIsReplacedAndTheLinkKept) {
  ScratchDir dir;
  write_file(dir.file("plain"), {1, 2, 3});
  fs::create_symlink(dir.file("plain"), dir.file("link"));
  std::string error;
  ASSERT_TRUE(host::write_whole_file(dir.file("link"), std::string_view("new"), &error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir.file("link")));
  EXPECT_EQ(read_file(dir.file("plain")), (std::vector<uint8_t>{'n', 'e', 'w'}));
  // Exactly two names: the new content went to "plain" with no temporary file left beside it.
  EXPECT_EQ(entries(dir.path), (std::set<std::string>{"link", "plain"}));
}

}  // namespace
