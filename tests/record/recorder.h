// loader-record as a child of the test, through the shared command runner.
#pragma once

#include <string>
#include <vector>

#include "tests/support/command.h"

namespace testing_support {

// The recorder with these options, NAME=VALUE entries added to its environment.
inline Command recorder(std::vector<std::string> args, std::vector<std::string> env = {}) {
  args.insert(args.begin(), LOADER_RECORD);
  return {.argv = std::move(args), .env = std::move(env)};
}

// Runs the recorder to its end (two minutes at most).
inline Finished run_recorder(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  return run(recorder(args, env), 120);
}

}  // namespace testing_support
