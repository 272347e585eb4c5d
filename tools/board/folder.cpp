/*
 * Names are joined to one of the two paths in Folder: `dir` for messages and the presence test,
 * `real` for listing and reading. open_folder must come first, since the link check in read_file
 * compares against `real`.
 */
#include "tools/board/folder.h"

#include <algorithm>

#include "assets/textscreen/screen_codec.h"

namespace board {
namespace fs = std::filesystem;

std::optional<Folder> open_folder(const std::string& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return std::nullopt;
  // Canonical, so that read_file can compare it with a link's canonical target name by name.
  fs::path real = fs::canonical(dir, ec);
  if (ec) return std::nullopt;
  return Folder{dir, real};
}

std::string path_of(const Folder& f, const std::string& name) { return (f.dir / name).string(); }

bool present(const Folder& f, const std::string& name) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a dangling link counts as present and read_file
  // gets to explain it.
  return fs::symlink_status(f.dir / name, ec).type() != fs::file_type::not_found && !ec;
}

std::vector<std::string> entries(const Folder& f) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(f.real, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  // Directory order is unspecified; sorting keeps messages stable.
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::vector<uint8_t>> read_file(const Folder& f, const std::string& name, int64_t max_bytes,
                                              Problems* problems) {
  auto fail = [&](const std::string& why) {
    problems->push_back({path_of(f, name), 0, 0, why});
    return std::nullopt;
  };
  fs::path file = f.real / name;
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(file, ec))) {
    const fs::path target = fs::read_symlink(file, ec);
    const fs::path resolved = fs::canonical(file, ec);
    if (ec)
      return fail("a link to " + target.string() + ", which is not there; put the file itself into the board folder");
    // With the folder at /a/board, a target /a/other/x becomes ../other/x and is refused, while
    // /a/board/sub/x becomes sub/x and passes. Comparing the whole first component lets a file
    // named "..x" through.
    const fs::path inside = resolved.lexically_relative(f.real);
    if (inside.empty() || *inside.begin() == ".." || inside == ".")
      return fail("a link to " + target.string() +
                  ", outside the board folder; the kit reads only the folder's own files: copy the file in");
    file = resolved;
  }
  std::string error;
  auto data = screen::read_file(file.string(), &error, max_bytes);
  if (!data) return fail(error);
  return data;
}

}  // namespace board
