// A board's Debian package from its run folder's files, with dpkg-deb.
#include "tools/board/deb.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "assets/textscreen/screen_codec.h"
#include "host/intro_files.h"
#include "host/png_file.h"
#include "host/whole_file.h"
#include "tools/board/icons.h"
#include "tools/board/package.h"
#include "tools/board/program_file.h"

// Turns a board's texts, icons and programs into a Debian package file. package_files fills the
// templates with values escaped for each format and returns a map from paths below the package
// root to bytes and a program flag. build_deb lays that map out in a scratch folder, strips the
// programs, has the dpkg tools name the architecture and library dependencies, and packs the
// result. Its order matters: stripping changes the programs, so it comes before sizes and
// checksums are taken. Child programs go through run, and why turns a failed one into the one-line
// reason left in the caller's error string.
extern char** environ;

namespace board {
namespace fs = std::filesystem;
namespace {

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// gzip -9n: the best compression, no name and no time in the header.
std::vector<uint8_t> gzipped(const std::string& text) {
  // Adding 16 to the window bits 15 makes zlib write a gzip header and trailer instead of its own.
  // With no header set, zlib leaves out the name and writes a zero time, so the same text always
  // gives the same bytes from the same zlib.
  z_stream z{};
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  // Room for the worst case, so that the single deflate call with Z_FINISH can end the stream;
  // there is no loop for a buffer that fills up. The vector is cut to the bytes really written
  // afterwards.
  std::vector<uint8_t> out(deflateBound(&z, text.size()) + 64);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// What a child process wrote, and how it ended: its exit code, or -1 when it
// could not be started or was killed.
struct Ran {
  int code = -1;
  std::string out, err;
};

// Runs argv (its program found on PATH) in the folder dir, with the
// environment's entries `env` (NAME=VALUE) in place of its own; no shell.
Ran run(const std::vector<std::string>& argv, const std::string& dir, const std::vector<std::string>& env = {}) {
  // The child's output and error streams are read together until both end, and only then is the
  // child reaped. A pipe or fork that fails returns early with code still -1.
  Ran r;
  // execvpe wants arrays of char pointers that end in a null. These point into argv's own strings,
  // which outlive the call.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    // The key keeps its equals sign, so an override LANG=C replaces LANG=de but leaves LANGUAGE=de
    // alone.
    const std::string key = entry.substr(0, entry.find('=') + 1);
    if (std::none_of(env.begin(), env.end(), [&](const std::string& x) { return x.rfind(key, 0) == 0; }))
      entries.push_back(entry);
  }
  entries.insert(entries.end(), env.begin(), env.end());
  // The pointers are taken only once entries is complete: growing that vector can move its strings
  // and leave earlier pointers dangling.
  std::vector<char*> envp;
  for (const std::string& e : entries) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int out[2], err[2];
  // Close-on-exec keeps the pipe ends out of the started program. The copies dup2 makes on 1 and 2
  // do not inherit that flag, so those stay open for it.
  if (pipe2(out, O_CLOEXEC) != 0) return r;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return r;
  }
  // Standard input comes from /dev/null, so a tool that tries to read meets the end at once
  // instead of waiting on the terminal.
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const pid_t pid = fork();
  if (pid == 0) {
    if (null >= 0) dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Reached only in the child. A folder that cannot be entered and a program that cannot be
    // executed both end in exit code 127, which why reports as a failed start when nothing was
    // written. _exit skips the parent's exit handlers and buffered output, which the fork copied.
    if (dir.empty() || chdir(dir.c_str()) == 0) execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  if (null >= 0) close(null);
  // The parent must drop its write ends: while it holds one, read never reports the end and the
  // loop below would not finish.
  close(out[1]);
  close(err[1]);
  if (pid < 0) {
    close(out[0]);
    close(err[0]);
    return r;
  }
  // Both pipes are polled at once. Reading one to its end first could hang, since a child that
  // fills the other pipe stops and waits for a reader.
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {&r.out, &r.err};
  for (int open_ends = 2; open_ends > 0;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up also leads to a read, because bytes may still be waiting in the pipe; only a
      // read of 0 marks the end.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[65536];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished stream drops out while the other is still
        // read.
        fds[i].fd = -1;
        --open_ends;
      }
    }
  }
  for (const pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  // Waits again when a signal interrupts it; any other failure leaves the code at -1.
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return r;
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// What the failed program said, for a one-line reason: its last line of
// stderr, which names the program when it does not name itself.
std::string why(const std::string& program, const Ran& r) {
  // Standard output stands in when stderr is empty. With both empty the exit code is the reason:
  // strip ending silently with 1 gives "strip: exit code 1".
  std::string text = r.err.empty() ? r.out : r.err;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  const size_t line = text.rfind('\n');
  if (line != std::string::npos) text = text.substr(line + 1);
  if (text.empty()) text = r.code == 127 ? "it could not be started" : "exit code " + std::to_string(r.code);
  // The prefix is added only when missing, so a line that already starts with "strip:" does not
  // name the program twice.
  return text.rfind(program + ":", 0) == 0 ? text : program + ": " + text;
}

// Walks PATH entry by entry: "/bin:/usr/bin" tries /bin, then starts again behind the colon. Empty
// entries are skipped, and an unset PATH finds nothing.
bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (size_t at = 0;;) {
    const size_t colon = dirs.find(':', at);
    const std::string dir = dirs.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    if (colon == std::string::npos) return false;
    at = colon + 1;
  }
}

// A scratch folder under the temporary folder, removed with its contents.
struct Scratch {
  fs::path path;
  // mkdtemp writes the chosen name over the X's in pattern. On failure path stays empty, which
  // build_deb tests and the destructor takes as nothing to remove.
  explicit Scratch(std::string* error) {
    std::string pattern = (fs::temp_directory_path() / "loader-board-deb-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
    else *error = "cannot make a scratch folder in " + fs::temp_directory_path().string() + ": " + std::strerror(errno);
  }
  ~Scratch() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

// Makes the parent folders as needed. Their error is not reported here, since writing the file
// then fails and gives the reason. The mode is set explicitly, so it does not depend on the user's
// umask.
bool write_file(const fs::path& path, const std::vector<uint8_t>& bytes, bool program, std::string* error) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (!host::write_whole_file(path.string(), bytes, error)) return false;
  fs::permissions(path, program ? fs::perms(0755) : fs::perms(0644), ec);
  return true;
}

// The program staged at path, stripped as a package's programs are (their
// symbols, .comment and .note): for the program file its ELF part alone,
// the board's data and tail after it kept as they are.
bool strip_program(const fs::path& path, const fs::path& scratch, std::string* error) {
  // Told by the file name alone: usr/libexec/NAME/loader matches, while the command in usr/bin,
  // whose name is longer, is stripped in place.
  const bool program_file = path.filename() == "loader";
  std::vector<uint8_t> rest;
  fs::path elf = path;
  if (program_file) {
    const auto proper = program_proper(path.string(), error);
    const auto whole = screen::read_file(path.string(), error, int64_t{1} << 32);
    if (!proper || !whole) return false;
    // Everything behind the ELF part, found by its length: with an ELF part of 1000 bytes in a
    // file of 1500, rest is the last 500. This relies on program_proper returning the file's
    // leading bytes.
    rest.assign(whole->begin() + static_cast<std::ptrdiff_t>(proper->size()), whole->end());
    // The ELF part is stripped as a file of its own, because strip rewrites an ELF file without
    // what is appended to it. It lies in the scratch folder, outside the package root, so it is
    // not packed.
    elf = scratch / "program.elf";
    if (!write_file(elf, *proper, true, error)) return false;
  }
  const Ran r = run({"strip", "--remove-section=.comment", "--remove-section=.note", elf.string()}, "");
  if (r.code != 0) {
    *error = why("strip", r) + " (stripping " + path.filename().string() + ")";
    return false;
  }
  if (!program_file) return true;
  auto stripped = screen::read_file(elf.string(), error, int64_t{1} << 32);
  if (!stripped) return false;
  // The kept bytes go directly behind the shorter ELF part, so they now start at a smaller offset
  // in the file than before.
  stripped->insert(stripped->end(), rest.begin(), rest.end());
  return write_file(path, *stripped, true, error);
}

// The long part of the control file's Description. Each line needs its leading space, which marks
// it as a continuation of the field, and a line of a space and a dot stands for a blank one.
constexpr const char* kDescription =
    " An early-1990s advertisement intro for a bulletin-board system, as it ran on\n"
    " a DOS PC with a VGA card, brought back as a native program: the same program,\n"
    " frame for frame and byte for byte, in a window with sound.\n"
    " .\n"
    " A text start screen with a setup form, a painted face that fades in and\n"
    " speaks, the show, where the board's advertisement flies in letter by letter\n"
    " over the picture while the music plays, and an end screen. Made by the\n"
    " board kit from the board's own folder.\n";

}  // namespace

// Spaces are escaped only at the two ends, where a reader of the desktop file would trim them: " a
// b " becomes "\sa b\s".
std::string desktop_escaped(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == ' ' && (i == 0 || i + 1 == s.size())) out += "\\s";
    else out += c;
  }
  return out;
}

// In roff \& is a character without width, so it prints nothing: "St. Elmo" becomes "St.\& Elmo".
std::string roff_escaped(const std::string& s) {
  std::string out;
  for (const char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '.' || c == '\'') out += std::string(1, c) + "\\&";
    else out += c;
  }
  return out;
}

// The one-line description: the title without leading blanks, with an explanation added while the
// whole stays within 79 bytes. A longer title stands alone and is not cut.
std::string synopsis(const std::string& title) {
  const size_t start = title.find_first_not_of(" \t");
  const std::string t = start == std::string::npos ? "" : title.substr(start);
  const std::string longer = t + ", an advertisement intro for a bulletin board";
  return longer.size() > 79 ? t : longer;
}

// Replaces each @KEY@ with its value in one pass. Inserted values are not scanned again, so a
// title that holds @NAME@ stays as it is.
std::optional<std::string> filled(const std::string& text, const std::map<std::string, std::string>& values,
                                  std::string* error) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const size_t open = text.find('@', at);
    if (open == std::string::npos) {
      out += text.substr(at);
      break;
    }
    out += text.substr(at, open - at);
    const size_t close = text.find('@', open + 1);
    const std::string key = close == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
    const bool is_key = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
    // Not a key, so only this @ is copied and the search goes on right behind it. The next @ may
    // then open a real key: in "a@b @NAME@" the first pair encloses "b ", which is no key, and
    // NAME is still found.
    if (!is_key) {
      out += '@';
      at = open + 1;
      continue;
    }
    const auto value = values.find(key);
    if (value == values.end()) {
      *error = "the template holds @" + key + "@, which the kit does not fill";
      return std::nullopt;
    }
    out += value->second;
    at = close + 1;
  }
  return out;
}

// The build tree's templates are used only when the installed folder has no desktop.in and the
// build tree has one. When neither has it the installed path is returned, so the result need not
// exist.
std::string find_templates(const std::string& own_folder) {
  const fs::path installed = fs::path(host::find_data_file(own_folder, "templates/desktop.in")).parent_path();
  const fs::path built = (fs::path(own_folder) / LOADER_KIT_BUILD_TEMPLATES).lexically_normal();
  std::error_code ec;
  if (!fs::is_regular_file(installed / "desktop.in", ec) && fs::is_regular_file(built / "desktop.in", ec))
    return built.string();
  return installed.string();
}

std::optional<PackageFiles> package_files(const PackageInput& in, std::string* error) {
  const std::string& name = in.name;
  // The name must end in "-loader": these seven characters are cut off unchecked. For
  // "acid-bbs-loader" the slug is "acid-bbs" and the APPSTREAM_ID becomes "bbs.acid_bbs.loader".
  const std::string slug = name.substr(0, name.size() - std::string("-loader").size());
  std::string appstream = slug;
  std::replace(appstream.begin(), appstream.end(), '-', '_');
  // The values each template takes, escaped for its format. The man page's
  // name and version go into its header's quoted words, which scdoc leaves
  // as they are; a command name and a version need no escape there.
  const std::string recorder = "loader-record";  // the kit's, which records any board
  // The outer keys are the template file names, the inner ones the names between @ signs. LINKS
  // goes in unescaped, so it has to be XML markup already.
  const std::map<std::string, std::map<std::string, std::string>> values = {
      {"desktop.in", {{"NAME", name}, {"TITLE", desktop_escaped(in.title)}}},
      {"metainfo.xml.in",
       {{"NAME", name},
        {"TITLE", xml_escaped(in.title)},
        {"VERSION", xml_escaped(in.version)},
        {"APPSTREAM_ID", "bbs." + appstream + ".loader"},
        {"LINKS", in.links}}},
      {"intro.6.in",
       {{"NAME", name},
        {"TITLE", roff_escaped(in.title)},
        {"VERSION", in.version},
        {"PROGRAM_DIR", roff_escaped("/usr/libexec/" + name)},
        {"DATA_DIR", roff_escaped("/usr/share/" + name)},
        {"RECORDER", recorder}}},
  };
  std::map<std::string, std::string> made;
  for (const auto& [file, keys] : values) {
    const auto text = in.templates.find(file);
    if (text == in.templates.end()) {
      *error = "the kit has no template " + file;
      return std::nullopt;
    }
    // Hides the function why inside this loop; it takes the reason from filled so that the
    // template's name can be put before it.
    std::string why;
    auto out = filled(text->second, keys, &why);
    if (!out) {
      *error = file + ": " + why;
      return std::nullopt;
    }
    made[file] = std::move(*out);
  }

  // Paths have no leading slash, as build_deb joins them to its root. The entries marked true get
  // mode 0755, are stripped and have their library needs looked up, so they must be ELF programs.
  PackageFiles files;
  files["usr/bin/" + name] = {in.run_folder.at(name), true};
  files["usr/libexec/" + name + "/loader"] = {in.run_folder.at("loader"), true};
  files["usr/share/" + name + "/apocalyp.669"] = {in.run_folder.at("apocalyp.669")};
  files["usr/share/applications/" + name + ".desktop"] = {bytes_of(made["desktop.in"])};
  files["usr/share/metainfo/" + name + ".metainfo.xml"] = {bytes_of(made["metainfo.xml.in"])};
  for (const int size : kIconSizes) {
    std::vector<uint8_t> png;
    const std::string px = std::to_string(size);
    if (!host::encode_png(icon(in.picture, in.pal, size), &png, error, "the " + px + " pixel icon"))
      return std::nullopt;
    files["usr/share/icons/hicolor/" + px + "x" + px + "/apps/" + name + ".png"] = {std::move(png)};
  }
  // The file is named after the command, so that man finds the page under it; the .6 is the
  // manual's section for games.
  files["usr/share/man/man6/" + name + ".6.gz"] = {gzipped(made["intro.6.in"])};
  const std::string doc = "usr/share/doc/" + name + "/";
  files[doc + "copyright"] = {bytes_of(in.copyright)};
  files[doc + "README"] = {bytes_of(in.readme)};
  // Debian's changelog layout: the entry's header, indented changes, then a signature line that
  // starts with one space and has two spaces before the date.
  files[doc + "changelog.gz"] = {gzipped(name + " (" + in.version + ") unstable; urgency=medium\n\n" +
                                         "  * Made by loader-board from the board's folder: the intro, its menu\n"
                                         "    entry, icons, metainfo, man page and credits.\n\n" +
                                         " -- " + maintainer(name) + "  " + in.date + "\n")};
  return files;
}

// Unlike package_files, this checks for the ending before cutting its 7 characters: "acid-loader"
// gives "acid", and a name without the ending is used whole.
std::string maintainer(const std::string& name) {
  const std::string slug = name.ends_with("-loader") ? name.substr(0, name.size() - 7) : name;
  return slug + " sysop <sysop@" + slug + ".example>";
}

// Suggests and Homepage are left out when empty rather than written without a value. Description
// comes last, and its first line is the synopsis.
std::string control_file(const Control& c) {
  std::string out = "Package: " + c.package + "\nVersion: " + c.version + "\nArchitecture: " + c.architecture +
                    "\nMaintainer: " + c.maintainer + "\nInstalled-Size: " + std::to_string(c.installed_kib) +
                    "\nDepends: " + c.depends + "\n";
  if (!c.suggests.empty()) out += "Suggests: " + c.suggests + "\n";
  out += "Section: misc\nPriority: optional\n";
  if (!c.homepage.empty()) out += "Homepage: " + c.homepage + "\n";
  return out + "Description: " + synopsis(c.title) + "\n" + kDescription;
}

// Returns an empty string when every tool is found, else one sentence naming the missing ones.
// objdump is not run directly here; dpkg-shlibdeps calls it to read the programs.
std::string missing_package_tools() {
  std::string missing;
  int count = 0;
  for (const char* tool : {"dpkg", "dpkg-deb", "dpkg-shlibdeps", "strip", "objdump"})
    if (!on_path(tool)) {
      missing += std::string(missing.empty() ? "" : ", ") + tool;
      ++count;
    }
  if (missing.empty()) return "";
  return "making a package needs " + missing + (count == 1 ? ", which is" : ", which are") +
         " not installed here; install " + (count == 1 ? "it" : "them") + " with: sudo apt-get install dpkg-dev";
}

// control is taken by value because the architecture, dependencies and installed size are filled
// in here, over whatever the caller put there. Returns the path of the finished package; the
// scratch folder goes away on every return.
std::optional<std::string> build_deb(const PackageFiles& files, Control control, const std::string& out,
                                     std::string* error) {
  Scratch scratch(error);
  if (scratch.path.empty()) return std::nullopt;
  const Ran arch = run({"dpkg", "--print-architecture"}, "");
  if (arch.code != 0) {
    *error = why("dpkg", arch);
    return std::nullopt;
  }
  // Only the first line, without its newline, as the value also goes into the package's file name.
  control.architecture = arch.out.substr(0, arch.out.find('\n'));

  // The package's root in a source tree's place for it, as dpkg-shlibdeps
  // expects the programs it looks at to lie.
  const std::string under = "debian/" + control.package;
  const fs::path root = scratch.path / under;
  std::vector<std::string> programs;
  std::error_code ec;
  for (const auto& [path, file] : files) {
    if (!write_file(root / path, file.bytes, file.program, error)) return std::nullopt;
    if (!file.program) continue;
    if (!strip_program(root / path, scratch.path, error)) return std::nullopt;
    // Kept relative to the scratch folder, which is the working folder dpkg-shlibdeps is started
    // in; it looks for debian/control there too.
    programs.push_back(under + "/" + path);
  }

  // What the programs need of the system's libraries. The architecture is
  // given: else dpkg asks a C compiler which one it builds for.
  if (!host::write_whole_file((scratch.path / "debian/control").string(),
                              "Source: " + control.package + "\nMaintainer: " + control.maintainer +
                                  "\n\nPackage: " + control.package + "\nArchitecture: any\n",
                              error))
    return std::nullopt;
  // With -O the result is printed instead of being written to a substvars file.
  std::vector<std::string> shlibdeps = {"dpkg-shlibdeps", "-O"};
  shlibdeps.insert(shlibdeps.end(), programs.begin(), programs.end());
  const Ran deps = run(shlibdeps, scratch.path.string(),
                       {"DEB_HOST_ARCH=" + control.architecture, "DEB_BUILD_ARCH=" + control.architecture});
  const std::string key = "shlibs:Depends=";
  const size_t at = deps.out.find(key);
  // Output without the expected line fails just like a bad exit code, so no package is built with
  // unknown dependencies.
  if (deps.code != 0 || at == std::string::npos) {
    *error = why("dpkg-shlibdeps", deps);
    return std::nullopt;
  }
  // The value runs from behind the key to the line's end: for "shlibs:Depends=libc6" at position 0
  // it starts at 15 and gives "libc6".
  control.depends = deps.out.substr(at + key.size(), deps.out.find('\n', at) - at - key.size());

  // Installed-Size as dpkg-gencontrol counts it: each file's KiB rounded up,
  // and one for each folder.
  std::vector<std::string> paths;
  uint64_t kib = 0;
  // Walked before DEBIAN is made, so the control files enter neither the size nor the checksums. A
  // file of 1025 bytes counts 2, an empty one 0.
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory()) {
      fs::permissions(it->path(), fs::perms(0755), ec);
      ++kib;
    } else {
      kib += (it->file_size() + 1023) / 1024;
      paths.push_back(fs::relative(it->path(), root).string());
    }
  }
  // The walk visits only what lies below root, so root's own mode is set apart.
  fs::permissions(root, fs::perms(0755), ec);
  control.installed_kib = kib;
  // Folders are listed in no fixed order; sorting gives md5sums the same order each time.
  std::sort(paths.begin(), paths.end());
  // The two dashes end the options, so a path could not be taken for one. Running in root keeps
  // the paths relative to it, as md5sums needs them.
  std::vector<std::string> md5 = {"md5sum", "--"};
  md5.insert(md5.end(), paths.begin(), paths.end());
  const Ran sums = run(md5, root.string());
  if (sums.code != 0) {
    *error = why("md5sum", sums);
    return std::nullopt;
  }
  if (!write_file(root / "DEBIAN/control", bytes_of(control_file(control)), false, error) ||
      !write_file(root / "DEBIAN/md5sums", bytes_of(sums.out), false, error))
    return std::nullopt;
  // dpkg-deb refuses a control folder with a mode tighter than 0755, which a strict umask would
  // leave.
  fs::permissions(root / "DEBIAN", fs::perms(0755), ec);

  // Written beside its place and renamed into it, whole or not at all.
  if (!out.empty() && !fs::create_directories(out, ec) && !fs::is_directory(out)) {
    *error = "cannot make the folder " + out + (ec ? ": " + ec.message() : ": something else has its name");
    return std::nullopt;
  }
  const std::string deb =
      (fs::path(out) / (control.package + "_" + control.version + "_" + control.architecture + ".deb")).string();
  // In the same folder as the final name, so the rename stays within one file system and replaces
  // an older package in a single step.
  const std::string part = (fs::path(out) / ("." + control.package + ".deb.part")).string();
  // --root-owner-group records root as the owner of the packed files, so the build needs no root
  // rights.
  const Ran built = run({"dpkg-deb", "--root-owner-group", "--build", root.string(), part}, "");
  // The rename is tried only after dpkg-deb succeeds. Either failure removes the partial file and
  // leaves an earlier package of that name untouched.
  if (built.code != 0 || std::rename(part.c_str(), deb.c_str()) != 0) {
    *error = built.code != 0 ? why("dpkg-deb", built) : "cannot write " + deb + ": " + std::strerror(errno);
    fs::remove(part, ec);
    return std::nullopt;
  }
  return deb;
}

}  // namespace board
