// The run's folder given as it is: a folder is used, anything else is refused
// with a reason that names it and leaves the caller's own wording to it (the
// recorder's option, the start command's folder).
#include <gtest/gtest.h>

#include "platform/run_folder.h"
#include "tests/support/run_dir.h"

namespace {

using testing_support::ScratchDir;

TEST(RunFolder, AFolderIsUsedAndAnythingElseIsNamedWithoutAnOption) {
  ScratchDir dir;
  testing_support::write_file(dir.file("a-file"), {1});
  pc::RunFolder folder;
  std::string error;
  ASSERT_TRUE(folder.use(dir.path.string(), &error)) << error;
  EXPECT_EQ(folder.path(), dir.path.string());
  for (const std::string& bad : {dir.file("a-file"), dir.file("missing")}) {
    pc::RunFolder other;
    error.clear();
    EXPECT_FALSE(other.use(bad, &error)) << bad;
    EXPECT_EQ(error, bad + " is not a folder");
  }
}

}  // namespace
