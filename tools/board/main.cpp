// loader-board: the board kit's command.
//
//   loader-board check DIR         checks every file of the board folder DIR
//   loader-board make DIR [OUT]    checks, then writes the board's run folder:
//                                  the program file (a built program with the
//                                  board's data and tail), the module and the
//                                  start command; no compiler
//   loader-board data DIR OUT      checks, then writes the data a build reads
//   loader-board name DIR          prints the start command's name for DIR
//   loader-board new DIR           writes a new board folder DIR to start from
//   loader-board package DIR OUT   checks, then writes the package's copyright
//                                  file (from board.toml's [credits]) and README
//   loader-board page DIR OUT      checks, then writes the board's web page: a
//                                  built site's files (the page and the program,
//                                  the same for every board) and the board's
//                                  own; no compiler
//   loader-board deb DIR [OUT]     checks DIR and its credits, then makes the
//                                  board's Debian package from the built
//                                  programs with dpkg-deb; no compiler
//
// With --preview FOLDER a failed check leaves FOLDER/preview-form.png and
// preview-end.png, the two screens as the intro draws them with each problem
// marked in red, and removes a preview-show.png there, which shows an older
// board.
//
// Every problem is reported, each as FILE:LINE:COLUMN: what is wrong (screen
// rules name the screen's row and column), and the exit code is 1; a good
// board ends with one line that says so. Files in OUT are rewritten only when
// their content changes, each one whole; with --quiet (the build's own run)
// the warnings and the closing line come only when a file was rewritten, so
// a sysop sees them once. The face's pictures the kit made go into OUT/made/,
// to touch up.
//
// `new` takes the sample's face, voice and music and puts the board's name
// (--name, else one made from DIR's name) in board.toml, on the first and
// last page and on both screens, and says what each file holds and what is
// still the sample's.
#include <CLI/CLI.hpp>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <tuple>
#include <vector>

#include "assets/textscreen/screen_codec.h"
#include "assets/visual/visual_set.h"
#include "host/intro_files.h"
#include "host/png_file.h"
#include "host/self.h"
#include "host/whole_file.h"
#include "tools/board/deb.h"
#include "tools/board/kit.h"
#include "tools/board/new_board.h"
#include "tools/board/outputs.h"
#include "tools/board/package.h"
#include "tools/board/page.h"

namespace {

void print(const board::Problems& list) {
  for (const auto& p : list) std::fprintf(stderr, "%s\n", board::format(p).c_str());
}

void print_fine(const std::string& dir, const board::Board& b) {
  std::printf("%s\n", board::printable("loader-board: " + dir + " is a good board: " + board::summary(b)).c_str());
  std::fflush(stdout);
}

struct Checked {
  std::optional<board::Board> board;
  board::Problems notes;
};

void write_previews(const board::ScreenViews& views, const std::string& folder) {
  std::error_code ec;
  std::filesystem::remove(folder + "/preview-show.png", ec);
  for (const auto& [view, name, file] : {std::tuple{&views.start, "preview-form.png", "start.ans"},
                                         std::tuple{&views.end, "preview-end.png", "end.ans"}}) {
    if (!*view) continue;
    const std::string path = folder + "/" + name;
    std::string error;
    if (!host::write_png(path, board::preview(**view), &error))
      std::fprintf(stderr, "%s\n", board::printable("loader-board: " + error).c_str());
    else if ((*view)->broken)
      std::fprintf(stderr, "%s\n",
                   board::printable(std::string("loader-board: ") + file +
                                    " as the intro draws it, the problems marked in red: " + path)
                       .c_str());
  }
}

Checked checked(const std::string& dir, const std::string& preview) {
  board::Problems problems;
  board::ScreenViews views;
  Checked c;
  c.board = board::read_board(dir, &problems, &c.notes, &views);
  if (!c.board) {
    if (!preview.empty()) write_previews(views, preview);
    print(c.notes);
    print(problems);
    std::fprintf(stderr, "%s\n",
                 board::printable("loader-board: " + std::to_string(problems.size()) +
                                  (problems.size() == 1 ? " problem in " : " problems in ") + dir)
                     .c_str());
  }
  return c;
}

int check(const std::string& dir, const std::string& preview) {
  const Checked c = checked(dir, preview);
  if (!c.board) return 1;
  print(c.notes);
  print_fine(dir, *c.board);
  return 0;
}

using Files = std::map<std::string, std::vector<uint8_t>>;

void say(const std::string& line) { std::fprintf(stderr, "%s\n", board::printable("loader-board: " + line).c_str()); }

// The board's data, as the build reads it and the run folder is made from;
// nullopt once the problems are said.
std::optional<Files> made_data(const std::string& dir, const Checked& c, std::string speech_script, bool quiet) {
  std::string error;
  // The kit's own speech script: beside it in a build, in the data folder
  // when installed.
  if (speech_script.empty()) speech_script = host::find_data_file(host::own_folder(), "make_speech.sh");
  if (!c.board->speech_text.empty() && access(speech_script.c_str(), X_OK) != 0) {
    print(c.notes);
    say("speaking speech.txt needs the script " + speech_script +
        ", which is not there; give one with --speech-script");
    return std::nullopt;
  }
  auto files = board::make_data(*c.board, speech_script, &error, quiet);
  if (!files) {
    print(c.notes);
    say(error);
    return std::nullopt;
  }
  // The metainfo's links to the board's home page, for the build's packaging.
  board::Problems problems;
  const auto folder = board::open_folder(dir);
  const auto settings = folder ? board::board_settings(*folder, &problems) : std::nullopt;
  if (!settings) {
    print(problems);
    return std::nullopt;
  }
  const std::string links = board::metainfo_links(settings->homepage);
  (*files)["metainfo-links.xml"].assign(links.begin(), links.end());
  return files;
}

// Writes each file into out that is not there as it is, whole; the made/
// pictures an earlier run left that this one did not make go. *wrote: some
// file changed.
bool write_files(const std::string& out, const Files& files, bool* wrote) {
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  for (const auto& [name, bytes] : files) {
    const std::string path = out + "/" + name;
    std::string error;
    if (auto have = screen::read_file(path, &error, INT64_MAX); have && *have == bytes) continue;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (!host::write_whole_file(path, bytes, &error)) {
      say(error);
      return false;
    }
    *wrote = true;
  }
  // Pictures made by an earlier run and drawn since would mislead.
  const std::string made = out + "/" + board::kMadeFolder;
  for (const char* name : visual::kFacePictureNames)
    if (!files.count(std::string(board::kMadeFolder) + "/" + name) && std::filesystem::remove(made + "/" + name, ec))
      *wrote = true;
  std::filesystem::remove(made, ec);  // only when empty
  return true;
}

// Where the pictures the kit made are, and how to touch them up.
void say_made(const std::string& dir, const std::string& out, const board::Board& b) {
  std::string made_names;
  for (int k = 0; k < 5; ++k)
    if (b.made[k]) made_names += std::string(" ") + visual::kFacePictureNames[k];
  if (made_names.empty()) return;
  const std::string made = out + "/" + board::kMadeFolder;
  say("the pictures the kit made," + made_names + ", are in " + made +
      "/ with the face's others, all five on the palette they share; to touch them up, copy them into the board (cp " +
      board::shell_quoted(made) + "/*.png " + board::shell_quoted(dir) +
      "/) and edit them there: the kit then takes them as they are");
}

// The folder DIR lies in (empty for the current one), also when DIR is given
// with a slash at its end, as a shell completes it.
std::string folder_of(const std::string& dir) {
  std::filesystem::path p = std::filesystem::path(dir).lexically_normal();
  if (p.filename().empty()) p = p.parent_path();
  return p.parent_path().string();
}

// The build's data for the board, into OUT.
int make_build_data(const std::string& dir, const std::string& out, const std::string& speech_script, bool quiet,
                    const std::string& preview) {
  const Checked c = checked(dir, preview);
  if (!c.board) return 1;
  const auto files = made_data(dir, c, speech_script, quiet);
  bool wrote = false;
  if (!files || !write_files(out, *files, &wrote)) return 1;
  if (wrote || !quiet) {
    print(c.notes);
    say_made(dir, out, *c.board);
    print_fine(dir, *c.board);
  }
  return 0;
}

// The board's run folder OUT (by default beside DIR, named as its start
// command), from the built programs.
int make_run_folder(const std::string& dir, std::string out, const std::string& speech_script,
                    const std::string& program, const std::string& preview) {
  const Checked c = checked(dir, preview);
  if (!c.board) return 1;
  const std::string command = board::command_name(dir);
  if (out.empty()) out = (std::filesystem::path(folder_of(dir)) / command).string();
  board::Built built = board::find_built(host::own_folder());
  if (!program.empty()) built.program_file = program;
  const auto data = made_data(dir, c, speech_script, false);
  if (!data) return 1;
  std::string error;
  const auto files = board::run_folder_files(*data, command, built, &error);
  bool wrote = false;
  if (!files) {
    print(c.notes);
    say(error + (program.empty() ? "; give a built program file with --program" : ""));
    return 1;
  }
  if (!write_files(out, *files, &wrote)) return 1;
  std::error_code ec;
  for (const auto& [name, bytes] : *files)
    if (board::is_program(name, command))
      std::filesystem::permissions(
          out + "/" + name,
          std::filesystem::perms::owner_exec | std::filesystem::perms::group_exec | std::filesystem::perms::others_exec,
          std::filesystem::perm_options::add, ec);
  print(c.notes);
  say_made(dir, out, *c.board);
  print_fine(dir, *c.board);
  std::printf("%s\n", board::printable("Run it with: " + board::shell_quoted(out + "/" + command)).c_str());
  return 0;
}

// The board's web page OUT, from a built site (site, else the kit's build's
// or the installed one).
int make_page(const std::string& dir, const std::string& out, const std::string& speech_script,
              const std::string& given) {
  std::string error;
  const auto site = board::find_site(host::own_folder(), given, &error);
  if (!site) {
    say(error);
    return 1;
  }
  std::error_code ec;
  if (std::filesystem::equivalent(out, *site, ec)) {
    say("the page cannot go into its site " + *site + ": give another folder");
    return 1;
  }
  const Checked c = checked(dir, "");
  if (!c.board) return 1;
  const auto data = made_data(dir, c, speech_script, false);
  if (!data) return 1;
  // The page is titled as the board's window.
  const auto files = board::page_files(*data, c.board->name + " loader", *site, &error);
  if (!files || !board::write_page(out, *files, &error)) {
    print(c.notes);
    say(error);
    return 1;
  }
  print(c.notes);
  print_fine(dir, *c.board);
  std::printf("%s\n", board::printable("Its page is in " + out +
                                       ": copy the folder to any web host, or try it with: "
                                       "python3 -m http.server -d " +
                                       board::shell_quoted(out) + " 8000")
                          .c_str());
  return 0;
}

int make_new(const std::string& dir, std::string name, bool named, const std::string& sample) {
  if (!named) name = board::name_for_folder(dir);
  if (const std::string problem = board::name_problem(name); !problem.empty()) {
    std::fprintf(stderr, "%s\n", board::printable("loader-board: --name: " + problem).c_str());
    return 1;
  }
  board::Problems problems;
  const auto b = board::new_board(name, sample, &problems);
  std::string error;
  if (!b) {
    print(problems);
    std::fprintf(stderr, "%s\n", board::printable("loader-board: cannot start " + dir + " from " + sample).c_str());
    return 1;
  }
  if (!board::write_new_board(dir, *b, &error)) {
    std::fprintf(stderr, "%s\n", board::printable("loader-board: " + error).c_str());
    return 1;
  }
  std::vector<std::string> lines = {"loader-board: " + dir + " is a new board, \"" + name + "\":"};
  for (const std::string& line : b->said) lines.push_back("  " + line);
  lines.push_back("Edit it, then check it with: " + board::shell_quoted(host::own_folder() + "/loader-board") +
                  " check " + board::shell_quoted(dir));
  for (const std::string& line : lines) std::printf("%s\n", board::printable(line).c_str());
  return 0;
}

// The board's settings and the files its credits cover, for a package;
// nullopt once it is said what is wrong or which credits to add.
struct Credited {
  board::Settings settings;
  board::CreditedFiles files;
};
std::optional<Credited> credited(const std::string& dir) {
  board::Problems problems;
  const auto folder = board::open_folder(dir);
  const auto settings = folder ? board::board_settings(*folder, &problems) : std::nullopt;
  if (!settings) {
    print(problems);
    return std::nullopt;
  }
  const board::CreditedFiles files = board::credited_files(*folder);
  const board::MissingCredits missing = board::missing_credits(*settings, files, board::path_of(*folder, "board.toml"));
  if (missing.problem) {
    print({*missing.problem});
    // The lines to add, as they are to be written, a blank line either side.
    std::fprintf(stderr, "\n");
    for (size_t at = 0, end; (end = missing.lines.find('\n', at)) != std::string::npos; at = end + 1)
      std::fprintf(stderr, "%s\n", board::printable(missing.lines.substr(at, end - at)).c_str());
    std::fprintf(stderr, "\n");
    std::fprintf(stderr, "%s\n",
                 board::printable("loader-board: no package for " + dir + " without its credits").c_str());
    return std::nullopt;
  }
  return Credited{*settings, files};
}

// The package's copyright file and README for the board, into OUT; nothing
// is written when the board has a problem or lacks a credit its files need.
int package(const std::string& dir, const std::string& out, const board::Commands& commands, const std::string& under) {
  const Checked c = checked(dir, "");
  if (!c.board) return 1;
  const auto credits = credited(dir);
  if (!credits) return 1;
  const auto& [settings, files] = *credits;
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  std::string error;
  for (const auto& [name, text] :
       {std::pair<std::string, std::string>{"copyright", board::debian_copyright(settings, files, under)},
        {"README", board::readme(settings, files, commands)}}) {
    if (!host::write_whole_file(out + "/" + name, text, &error)) {
      std::fprintf(stderr, "%s\n", board::printable("loader-board: " + error).c_str());
      return 1;
    }
  }
  std::printf(
      "%s\n",
      board::printable("loader-board: the package's copyright and README for " + dir + " are in " + out).c_str());
  return 0;
}

// The date a package's changelog entry gives: SOURCE_DATE_EPOCH's when it
// is set (a build made again gives the same package), else now.
std::string changelog_date() {
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  const std::time_t t =
      epoch && *epoch ? static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10)) : std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", &tm);
  return text;
}

// The board's Debian package, NAME-loader_VERSION_ARCH.deb, into OUT (by
// default beside DIR), from its run folder's files, the kit's templates and
// the built programs; nothing is written when the board has a problem,
// lacks a credit or a tool the package needs is missing.
int make_deb(const std::string& dir, std::string out, const std::string& speech_script, const std::string& program) {
  const Checked c = checked(dir, "");
  if (!c.board) return 1;
  const auto credits = credited(dir);
  if (!credits) return 1;
  const std::string command = board::command_name(dir);
  if (command == host::installed_name()) {
    say("a board's package named " + command +
        " would take the place of the board kit's own package of that name; give the board's folder another name");
    return 1;
  }
  if (const std::string missing = board::missing_package_tools(); !missing.empty()) {
    say(missing);
    return 1;
  }
  board::PackageInput in;
  const std::string templates = board::find_templates(host::own_folder());
  for (const char* name : board::kTemplateNames) {
    std::string error;
    const auto text = screen::read_file(templates + "/" + name, &error, int64_t{1} << 20);
    if (!text) {
      say("the kit's template " + templates + "/" + name + " cannot be read (" + error +
          "); a build of the tree makes it (its target packaging, with scdoc installed), and the kit's package "
          "installs it");
      return 1;
    }
    in.templates[name].assign(text->begin(), text->end());
  }
  if (out.empty()) out = folder_of(dir);
  // A folder for the package that cannot be made is said before the work.
  std::error_code ec;
  for (std::filesystem::path p = std::filesystem::absolute(out, ec); !p.empty(); p = p.parent_path()) {
    if (!std::filesystem::exists(p, ec) && p != p.parent_path()) continue;
    if (!std::filesystem::is_directory(p, ec)) {
      say("cannot make the folder " + out + ": " + p.string() + " is not a folder");
      return 1;
    }
    break;
  }
  board::Built built = board::find_built(host::own_folder());
  if (!program.empty()) built.program_file = program;
  const auto data = made_data(dir, c, speech_script, false);
  if (!data) return 1;
  std::string error;
  const auto run_folder = board::run_folder_files(*data, command, built, &error);
  if (!run_folder) {
    print(c.notes);
    say(error + (program.empty() ? "; give a built program file with --program" : ""));
    return 1;
  }
  const auto& [settings, credited_files] = *credits;
  in.name = command;
  in.title = c.board->name + " loader";
  in.version = LOADER_VERSION;
  const auto& links = data->at("metainfo-links.xml");
  in.links.assign(links.begin(), links.end());
  in.run_folder = *run_folder;
  in.picture = data->at("picture.raw");
  in.pal = data->at("pal.bin");
  in.copyright = board::debian_copyright(settings, credited_files, "boards/" + command.substr(0, command.size() - 7));
  in.readme = board::readme(settings, credited_files, {command, ""});
  in.date = changelog_date();
  board::Control control;
  control.package = command;
  control.version = in.version;
  control.maintainer = board::maintainer(command);
  control.suggests = host::installed_name();  // the kit, its recorder among its tools
  control.homepage = settings.homepage;
  control.title = in.title;
  const auto files = board::package_files(in, &error);
  const auto written = files ? board::build_deb(*files, control, out, &error) : std::nullopt;
  if (!written) {
    print(c.notes);
    say(error);
    return 1;
  }
  print(c.notes);
  print_fine(dir, *c.board);
  const std::string path = std::filesystem::absolute(*written).lexically_normal().string();
  const std::string said =
      "loader-board: the package is " + path + "; install it with: sudo apt install " + board::shell_quoted(path);
  std::printf("%s\n", board::printable(said).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"The board kit: checks a board folder and makes the intro's data from it."};
  app.require_subcommand(1);
  std::string dir, out, speech_script, preview;
  bool quiet = false;
  auto* chk = app.add_subcommand("check", "check every file of the board folder DIR");
  chk->add_option("DIR", dir, "board folder")->required();
  chk->add_option("--preview", preview, "on a failed check, the screens with the problems marked go here");
  const char* speech_help =
      "the script that speaks speech.txt (default: the kit's make_speech.sh, beside it or in its data folder)";
  const char* preview_help = "on a failed check, the screens with the problems marked go here";
  std::string program;
  auto* mk = app.add_subcommand("make",
                                "check DIR, then write its run folder into OUT: the program file, the module "
                                "and the start command, from the built programs");
  mk->add_option("DIR", dir, "board folder")->required();
  mk->add_option("OUT", out, "the run folder (default: beside DIR, named as its start command)");
  mk->add_option(
      "--program", program,
      "a built program file to take the program from (default: the kit's own build's, or the installed one)");
  mk->add_option("--speech-script", speech_script, speech_help);
  mk->add_option("--preview", preview, preview_help);
  auto* nm = app.add_subcommand("name", "print the start command's name a board in DIR gets (DIR need not exist)");
  nm->add_option("DIR", dir, "board folder")->required();
  auto* dt = app.add_subcommand("data", "check DIR, then write the data a build of the tree reads into OUT");
  dt->add_option("DIR", dir, "board folder")->required();
  dt->add_option("OUT", out, "folder for the data")->required();
  dt->add_option("--speech-script", speech_script, speech_help);
  dt->add_flag("--quiet", quiet, "warnings and the closing line only when a file changes");
  dt->add_option("--preview", preview, preview_help);
  std::string name, sample = board::default_sample(host::own_folder());
  auto* nw = app.add_subcommand("new",
                                "write a new board folder DIR: the sample's face, voice and music, the board's "
                                "name on its pages and screens");
  nw->add_option("DIR", dir, "the new board's folder (new, or empty)")->required();
  auto* named = nw->add_option("--name", name, "the board's name (default: DIR's name in capitals, with BBS)");
  nw->add_option("--sample", sample, "the board to take the face, voice, music and other pages from")
      ->capture_default_str();
  auto* pkg = app.add_subcommand("package",
                                 "check DIR and its credits, then write the package's copyright and README into OUT");
  board::Commands commands;
  std::string under;
  pkg->add_option("DIR", dir, "board folder")->required();
  pkg->add_option("OUT", out, "folder for copyright and README")->required();
  pkg->add_option("--command", commands.start, "the intro's installed start command, which the README names")
      ->required();
  pkg->add_option("--recorder", commands.recorder, "the installed recorder's command, which the README names")
      ->required();
  pkg->add_option("--under", under,
                  "the board folder's path in the package's source, for the copyright's Files (boards/NAME)")
      ->required();
  std::string site;
  auto* pg = app.add_subcommand("page",
                                "check DIR, then write its web page into OUT: a built site's files (the page "
                                "and the program, the same for every board) and the board's own");
  pg->add_option("DIR", dir, "board folder")->required();
  pg->add_option("OUT", out, "folder for the page")->required();
  pg->add_option("--site", site,
                 "the built site to take the page and program from (default: the kit's own build's web-site, or the "
                 "installed one)");
  pg->add_option("--speech-script", speech_script, speech_help);
  auto* db = app.add_subcommand("deb",
                                "check DIR and its credits, then make its Debian package in OUT from the built "
                                "programs, with dpkg-deb");
  db->add_option("DIR", dir, "board folder")->required();
  db->add_option("OUT", out, "the folder for the package (default: the folder DIR lies in)");
  db->add_option(
      "--program", program,
      "a built program file to take the program from (default: the kit's own build's, or the installed one)");
  db->add_option("--speech-script", speech_script, speech_help);
  CLI11_PARSE(app, argc, argv);
  try {
    if (chk->parsed()) return check(dir, preview);
    if (nw->parsed()) return make_new(dir, name, named->count() > 0, sample);
    if (pkg->parsed()) return package(dir, out, commands, under);
    if (dt->parsed()) return make_build_data(dir, out, speech_script, quiet, preview);
    if (pg->parsed()) return make_page(dir, out, speech_script, site);
    if (db->parsed()) return make_deb(dir, out, speech_script, program);
    if (nm->parsed()) {
      std::printf("%s\n", board::command_name(dir).c_str());
      return 0;
    }
    return make_run_folder(dir, out, speech_script, program, preview);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", board::printable(std::string("loader-board: ") + e.what()).c_str());
    return 1;
  }
}
