// A board's Debian package, put together from its run folder's files and the
// kit's templates and packed by dpkg-deb: nothing is compiled.
//
//   usr/bin/NAME                                the start command
//   usr/libexec/NAME/loader                     the program file
//   usr/share/NAME/apocalyp.669                 the module
//   usr/share/applications/NAME.desktop         the menu entry
//   usr/share/metainfo/NAME.metainfo.xml        AppStream metainfo
//   usr/share/icons/hicolor/SIZExSIZE/apps/NAME.png
//   usr/share/man/man6/NAME.6.gz                the man page
//   usr/share/doc/NAME/copyright, README, changelog.gz
//
// NAME is the board's command name (NAME-loader for a folder NAME); the
// board's title goes into each file escaped as that file's format needs.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace board {

// The board's title as a desktop entry's string value: backslashes doubled,
// tabs and line breaks written \t, \n and \r, and a space at either end \s,
// which a reader would otherwise drop.
std::string desktop_escaped(const std::string& s);

// The title as man page text, the way scdoc writes text: backslashes doubled,
// and a \& after each . and ', so that none starts a request.
std::string roff_escaped(const std::string& s);

// The package's one-line description, made from the title: "TITLE, an
// advertisement intro for a bulletin board", or the title alone where that
// would reach 80 bytes; without the blanks a control file drops from a
// field's start.
std::string synopsis(const std::string& title);

// text with each @KEY@ that values names put in its place (values are
// already escaped for text's format). nullopt, naming the first one, when
// text still holds an @KEY@ that values lack: a template of another kit.
std::optional<std::string> filled(const std::string& text, const std::map<std::string, std::string>& values,
                                  std::string* error);

// The templates the kit fills, by file name: the menu entry, the metainfo,
// the man page in roff.
constexpr const char* kTemplateNames[] = {"desktop.in", "metainfo.xml.in", "intro.6.in"};

// The menu's icon sizes, in pixels, as the build's packaging cuts them.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// The folder of the kit's templates, from the kit's own folder: in its
// build's packaging folder (LOADER_KIT_BUILD_TEMPLATES from the kit's), or
// the installed data folder's templates/; the installed one, as it would be,
// when neither holds them.
std::string find_templates(const std::string& own_folder);

// What the kit fills the package's files with.
struct PackageInput {
  std::string name;     // NAME-loader
  std::string title;    // the window title: the board's name and " loader"
  std::string version;  // the kit's
  std::string links;    // the metainfo's links to the home page (metainfo_links), or empty
  std::map<std::string, std::vector<uint8_t>> run_folder;  // loader, apocalyp.669, NAME (run_folder_files)
  std::vector<uint8_t> picture, pal;                       // for the icons
  std::map<std::string, std::string> templates;            // by kTemplateNames
  std::string copyright, readme;
  std::string date;  // the changelog entry's, as RFC 2822 writes it
};

struct PackageFile {
  std::vector<uint8_t> bytes;
  bool program = false;  // mode 755, else 644
};
using PackageFiles = std::map<std::string, PackageFile>;  // by path under the package's root

// The package's files; nullopt with a one-line reason when a template does
// not fill or an icon cannot be made.
std::optional<PackageFiles> package_files(const PackageInput& in, std::string* error);

// The board's maintainer, made of its command name alone:
// "NAME sysop <sysop@NAME.example>" (NAME without its -loader).
std::string maintainer(const std::string& name);

// The DEBIAN/control fields the kit writes.
struct Control {
  std::string package, version, architecture, maintainer;
  uint64_t installed_kib = 0;
  std::string depends, suggests, homepage, title;
};
std::string control_file(const Control& c);

// The programs making a package runs that are not on PATH, as one line that
// names them and the command that installs them (dpkg-dev brings them all);
// empty when all are there.
std::string missing_package_tools();

// Writes the package of files into the folder out as NAME_VERSION_ARCH.deb:
// the programs stripped (a program file's ELF part alone, its board's data
// and tail kept as they are), Depends from dpkg-shlibdeps, the control file,
// the md5sums, then dpkg-deb. The path written, or nullopt with the reason;
// nothing is left behind on a failure.
std::optional<std::string> build_deb(const PackageFiles& files, Control control, const std::string& out,
                                     std::string* error);

}  // namespace board
