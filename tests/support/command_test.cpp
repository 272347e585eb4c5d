// The command runner the tests start programs with: a hang ends at the time
// limit with all it started, the environment and streams go where asked.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/command.h"
#include "tests/support/run_dir.h"

namespace {

using testing_support::run;

TEST(TestCommands, AHangEndsAtTheLimitWithEverythingItStarted) {
  testing_support::ScratchDir dir;
  const std::string mark = dir.file("late");
  // A child of the shell holds the output pipe open and would write later.
  const auto start = std::chrono::steady_clock::now();
  // The background subshell inherits the output pipe and would create the mark after 3 s, while
  // the shell itself sleeps for 30; the limit of 0.5 s cuts both short.
  const auto r = run({.argv = {"/bin/sh", "-c", "(sleep 3; touch '" + mark + "') & sleep 30"}}, 0.5);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(r.code, -1);
  // Below the subshell's 3 s, so a run that waited for the pipe to close by itself would fail
  // here.
  EXPECT_LT(took, 2.5);
  // Sleeping 3 s more after the run has returned goes past the moment a surviving subshell would
  // have created the mark.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_FALSE(std::filesystem::exists(mark)) << "the shell's child outlived the limit";
}

TEST(TestCommands, EnvironmentFolderStreamsAndExitCodes) {
  testing_support::ScratchDir dir;
  setenv("COMMAND_TEST_VALUE", "the test's", 1);
  const auto r = run({.argv = {"sh", "-c", "echo $COMMAND_TEST_VALUE; pwd; echo oops >&2; exit 3"},
                      .env = {"COMMAND_TEST_VALUE=the command's"},
                      .dir = dir.path.string()});
  EXPECT_EQ(r.code, 3);
  EXPECT_EQ(r.out, "the command's\n" + std::filesystem::canonical(dir.path).string() + "\n");
  EXPECT_EQ(r.err, "oops\n");

  const auto merged = testing_support::shell("echo one; echo two >&2; echo three");
  EXPECT_EQ(merged.code, 0);
  EXPECT_EQ(merged.out, "one\ntwo\nthree\n");

  const auto to_files = run(
      {.argv = {"sh", "-c", "echo out; echo err >&2"}, .stdout_file = dir.file("out"), .stderr_file = dir.file("err")});
  EXPECT_EQ(to_files.out + to_files.err, "");
  EXPECT_EQ(testing_support::read_file(dir.file("out")), (std::vector<uint8_t>{'o', 'u', 't', '\n'}));
  EXPECT_EQ(testing_support::read_file(dir.file("err")), (std::vector<uint8_t>{'e', 'r', 'r', '\n'}));

  EXPECT_EQ(run({.argv = {dir.file("no-such-program")}}).code, 127);
  EXPECT_EQ(run({.argv = {"sh", "-c", "kill -TERM $$"}}).code, 128 + SIGTERM);
}

}  // namespace
