// The main of the tests that use the program's board data (the palette, the
// pages, the two sheets, the crunched screens, the board's name): before the
// first test it is loaded from the built program file, as the program's own
// start loads it.
#include <gtest/gtest.h>

#include <string>

#include "main/program.h"
#include "platform/pc/program_image.h"

namespace {
class BoardData : public testing::Environment {
 public:
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(pc::load_program_data(LOADER_PROGRAM_FILE, loader::board_data(), &why))
        << "the program file " << LOADER_PROGRAM_FILE << " " << why;
  }
};
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new BoardData);
  return RUN_ALL_TESTS();
}
