// The start command with a stand-in program file (a script that says where it
// ran and waits): which run folder it gives the program, where screenshots
// go, that a private folder holds the main module and goes at the end, also
// after a signal, and that the program's exit code comes back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "tests/support/command.h"
#include "tests/support/run_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::Command;
using testing_support::Process;
using testing_support::ScratchDir;

// Writes where it runs, the shot folder and its folder's files to $REPORT
// (its process id to $REPORT.pid), then ends with $CODE, or waits for a
// signal when $CODE is "wait". With $SLOW_END, SIGHUP makes it write
// $REPORT.ending and take half a second more to end.
constexpr const char* kStandIn = R"(#!/bin/sh
echo $$ > "$REPORT.pid"
{ pwd; echo "$LOADER_SHOT_DIR"; ls; } > "$REPORT.part" && mv "$REPORT.part" "$REPORT"
[ "$CODE" = wait ] || exit "$CODE"
trap '[ -z "$SLOW_END" ] || { : > "$REPORT.ending"; sleep 0.5; }; exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
while :; do sleep 0.05; done
)";

struct Report {
  std::string cwd, shots, files;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void put(const fs::path& p, const std::string& text, bool executable = false) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
  if (executable) fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// A run folder as a build leaves it: the start command, the program file and the module.
fs::path make_run_folder(const fs::path& at, bool with_module = true) {
  fs::create_directories(at);
  fs::copy_file(LOADER_LAUNCHER, at / LOADER_NAME);
  put(at / "loader", kStandIn, true);
  if (with_module) put(at / "apocalyp.669", "module");
  return at / LOADER_NAME;
}

// An installed tree: the start command in bin/, the rest where it looks.
fs::path make_installed_tree(const fs::path& root) {
  const fs::path bin = root / "usr/bin";
  fs::create_directories(bin);
  fs::copy_file(LOADER_LAUNCHER, bin / LOADER_NAME);
  put(bin / LOADER_INSTALLED_PROGRAM, kStandIn, true);
  put(bin / LOADER_INSTALLED_DATA / "apocalyp.669", "module");
  return bin / LOADER_NAME;
}

class Launcher : public ::testing::Test {
 protected:
  // Starts the command in folder `from` with the extra environment.
  void start(const fs::path& command, const fs::path& from, const std::vector<std::string>& args = {},
             const std::string& code = "wait", const std::vector<std::string>& extra_env = {}) {
    Command c{.argv = {command.string()},
              .env = {"REPORT=" + report_.string(), "CODE=" + code, "XDG_RUNTIME_DIR=" + runtime_.path.string(),
                      "HOME=" + home_.path.string(), "XDG_CONFIG_HOME=" + (home_.path / ".config").string()},
              .dir = from.string(),
              .stdout_file = "/dev/null",
              .stderr_file = err_.string()};
    c.argv.insert(c.argv.end(), args.begin(), args.end());
    c.env.insert(c.env.end(), extra_env.begin(), extra_env.end());
    run_ = std::make_unique<Process>(c);
  }
  // What the stand-in program reported, once it has.
  Report report() {
    for (int i = 0; i < 400 && !fs::exists(report_); ++i) std::this_thread::sleep_for(10ms);
    std::istringstream in(slurp(report_));
    Report r;
    std::getline(in, r.cwd);
    std::getline(in, r.shots);
    std::string f;
    while (std::getline(in, f)) r.files += f + " ";
    return r;
  }
  int wait_exit() { return run_->wait(5); }
  void signal(int sig) { kill(run_->pid, sig); }  // the start command alone, not its group
  std::string err() const { return slurp(err_); }

  ScratchDir work_, from_, runtime_, home_, out_;
  fs::path report_ = out_.path / "report.txt", err_ = out_.path / "stderr.txt";
  std::unique_ptr<Process> run_;
};

TEST_F(Launcher, ARunFolderRunsWhereItIsAndShotsGoWhereItWasStarted) {
  const fs::path command = make_run_folder(work_.path / "copied");
  start(command, from_.path, {}, "7");
  const Report r = report();
  EXPECT_EQ(fs::path(r.cwd), fs::canonical(work_.path / "copied"));
  EXPECT_EQ(fs::path(r.shots), fs::canonical(from_.path));
  EXPECT_EQ(wait_exit(), 7) << "the program's exit code comes back";
  EXPECT_TRUE(fs::is_empty(runtime_.path));
  EXPECT_TRUE(fs::is_empty(from_.path)) << "nothing is written where it was started";
}

// A run folder without its module, or one another start is using, gives a
// private folder: the module copied into it when there is one, gone at the end.
TEST_F(Launcher, ABusyRunFolderOrOneWithoutItsModuleGivesAPrivateOne) {
  for (const bool with_module : {true, false}) {
    SCOPED_TRACE(with_module ? "busy" : "no module");
    fs::remove(report_);
    const fs::path folder = work_.path / (with_module ? "busy" : "bare");
    const fs::path command = make_run_folder(folder, with_module);
    const int lock = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    start(command, from_.path, {}, "0");
    const Report r = report();
    EXPECT_EQ(fs::path(r.cwd).parent_path(), fs::canonical(runtime_.path));
    EXPECT_EQ(fs::path(r.cwd).filename().string().rfind(std::string(LOADER_NAME) + ".", 0), 0u) << r.cwd;
    EXPECT_EQ(r.files, with_module ? "apocalyp.669 " : "");
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_TRUE(fs::is_empty(runtime_.path)) << "the private folder was left";
    close(lock);
  }
}

TEST_F(Launcher, InstalledItRunsInAPrivateFolderThatASignalAlsoRemoves) {
  const fs::path command = make_installed_tree(work_.path / "root");
  for (const int sig : {SIGHUP, SIGINT, SIGTERM}) {
    fs::remove(report_);
    start(command, from_.path);
    const Report r = report();
    EXPECT_EQ(fs::path(r.cwd).parent_path(), fs::canonical(runtime_.path)) << sig;
    EXPECT_EQ(r.files, "apocalyp.669 ") << sig;
    signal(sig);
    EXPECT_EQ(wait_exit(), 128 + sig) << sig;
    EXPECT_TRUE(fs::is_empty(runtime_.path)) << "signal " << sig;
  }
}

TEST_F(Launcher, TwoStartsAtOnceNeverShareAFolder) {
  const fs::path command = make_run_folder(work_.path / "one");
  start(command, from_.path);
  const Report first = report();
  std::unique_ptr<Process> first_run = std::move(run_);
  report_ = out_.path / "second.txt";
  start(command, from_.path);
  const Report second = report();
  EXPECT_EQ(fs::path(first.cwd), fs::canonical(work_.path / "one"));
  EXPECT_NE(second.cwd, first.cwd);
  EXPECT_EQ(fs::path(second.cwd).parent_path(), fs::canonical(runtime_.path));
  signal(SIGTERM);
  EXPECT_EQ(wait_exit(), 143);
  run_ = std::move(first_run);
  signal(SIGTERM);
  EXPECT_EQ(wait_exit(), 143);
  EXPECT_TRUE(fs::is_empty(runtime_.path));
}

// From the menu, shots go to the pictures folder the user's dirs file names,
// else the home folder; without XDG_RUNTIME_DIR the private folder is made in
// the temporary folder.
TEST_F(Launcher, FromTheMenuShotsGoToThePicturesFolder) {
  const fs::path command = make_installed_tree(work_.path / "root");
  struct Case {
    const char* dirs_file;
    fs::path expected;
  } cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home_.path / "Bilder"},
      {nullptr, home_.path},
      {"XDG_PICTURES_DIR=\"$HOME/Missing\"\n", home_.path},
  };
  fs::create_directories(home_.path / "Bilder");
  for (const auto& c : cases) {
    fs::remove(report_);
    fs::remove(home_.path / ".config/user-dirs.dirs");
    if (c.dirs_file) put(home_.path / ".config/user-dirs.dirs", std::string("# written by hand\n") + c.dirs_file);
    start(command, from_.path, {"--from-menu"}, "0", {"TMPDIR=" + work_.path.string(), "XDG_RUNTIME_DIR="});
    const Report r = report();
    EXPECT_EQ(fs::path(r.shots), c.expected) << (c.dirs_file ? c.dirs_file : "no dirs file");
    EXPECT_EQ(fs::path(r.cwd).parent_path(), fs::canonical(work_.path));
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(work_.path), fs::directory_iterator()), 1) << "only root/ stays";
  }
}

// The start command killed outright: its program ends too (SIGHUP), and
// until it has, its folder is neither removed by the next start (a private
// one) nor given to it (the run folder beside the program).
TEST_F(Launcher, AProgramEndsWithAKilledStartCommandWhoseFolderStaysItsOwnUntilThen) {
  const fs::path first_report = report_, second_report = out_.path / "second.txt";
  for (const bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "a private folder" : "the run folder beside the program");
    report_ = first_report;
    for (const fs::path& r : {first_report, second_report})
      for (const char* f : {"", ".pid", ".ending"}) fs::remove(r.string() + f);
    const fs::path command =
        installed ? make_installed_tree(work_.path / "root") : make_run_folder(work_.path / "beside");
    start(command, from_.path, {}, "wait", {"SLOW_END=1"});
    const Report first = report();
    const pid_t program = std::stoi(slurp(report_.string() + ".pid"));
    signal(SIGKILL);
    EXPECT_EQ(wait_exit(), 128 + SIGKILL);
    // The program has been told and is ending: a start now must leave its folder.
    bool told = false;
    for (int i = 0; i < 500 && !(told = fs::exists(report_.string() + ".ending")); ++i)
      std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(told) << "the program was not told its start command died";
    report_ = second_report;
    start(command, from_.path, {}, "0");
    const Report second = report();
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_NE(second.cwd, first.cwd) << "the next start ran in the first program's folder";
    EXPECT_TRUE(fs::exists(first.cwd)) << "the next start removed the folder the first program runs in";
    EXPECT_EQ(fs::path(second.cwd).parent_path(), fs::canonical(runtime_.path));
    // And the program ends.
    bool ended = false;
    for (int i = 0; i < 500 && !(ended = kill(program, 0) != 0); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(ended) << "the program outlived its start command";
    if (!ended) kill(program, SIGKILL);
    // A private folder its program left is the next start's to remove.
    fs::remove(report_);
    start(command, from_.path, {}, "0");
    report();
    EXPECT_EQ(wait_exit(), 0);
    EXPECT_TRUE(fs::is_empty(runtime_.path));
  }
  report_ = first_report;
}

// A runtime folder no private folder can be made in falls back to the
// temporary folder, as an unset one does.
TEST_F(Launcher, ARuntimeFolderThatTakesNoFolderGivesWayToTheTemporaryFolder) {
  const fs::path command = make_installed_tree(work_.path / "root");
  put(home_.path / "a-file", "not a folder");
  for (const std::string& runtime :
       {std::string("/proc"), (home_.path / "a-file").string(), (home_.path / "missing").string()}) {
    SCOPED_TRACE(runtime);
    fs::remove(report_);
    start(command, from_.path, {}, "0", {"TMPDIR=" + out_.path.string(), "XDG_RUNTIME_DIR=" + runtime});
    const Report r = report();
    EXPECT_EQ(wait_exit(), 0) << err();
    EXPECT_EQ(fs::path(r.cwd).parent_path(), fs::canonical(out_.path)) << err();
  }
}

TEST_F(Launcher, AnUnknownArgumentOrAMissingProgramFileIsOneLine) {
  const fs::path command = make_run_folder(work_.path / "folder");
  start(command, from_.path, {"--fullscreen"});
  EXPECT_EQ(wait_exit(), 2);
  EXPECT_NE(err().find("unknown argument --fullscreen"), std::string::npos) << err();
  fs::remove(work_.path / "folder/loader");
  start(command, from_.path);
  EXPECT_EQ(wait_exit(), 1);
  EXPECT_NE(err().find("is missing"), std::string::npos) << err();
  EXPECT_FALSE(fs::exists(report_));
}

}  // namespace
