// The setup form: its two fields, what it draws, and how F10 and ESC end it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inout/inout.h"
#include "platform/pc/run.h"
#include "tests/inout/rig.h"

namespace {

using inout_test::Rig;

// Runs the setup form on a simulated machine fed with scripted keys. Each test builds a Rig from a
// key string, calls askquest, and then reads the form's globals (uc, nbuc, curch), the machine's
// text memory, or the snapshots in r.seen, one for each key awaited. F10 makes askquest return
// with the choices in uc, while ESC ends the program, so those cases run inside pc::run_program.
// The leading blanks in these names are part of the stored values and count in comparisons.
const char* const kDevices[] = {"  Sound Blaster", "Sound Blaster Pro", "     Speaker", "      Adlib",
                                "  Covox (LPT1)"};
// " 286 " carries a blank on both sides, which brings it to the five cells of its field like the
// other three.
const char* const kProcessors[] = {" 286 ", "386sx", "386dx", "486dx"};

::testing::AssertionResult screen_cleared(const pc::Machine& m) {
  // 80 columns by 25 rows at two bytes a cell make 4000 bytes: the character first, then its
  // attribute, 0x07 being light grey on black.
  for (int i = 0; i < 4000; i += 2)
    if (m.text[i] != ' ' || m.text[i + 1] != 0x07)
      return ::testing::AssertionFailure() << "cell at byte " << i << " not blank";
  // The machine counts the cursor from 0, whereas r.seen and Rig::cell use the form's own places,
  // which count from 1.
  if (m.cursor_col != 0 || m.cursor_row != 0) return ::testing::AssertionFailure() << "cursor not home";
  return ::testing::AssertionSuccess();
}

TEST(Askquest, F10AtOnceReturnsTheStartChoicesOnAClearedScreen) {
  Rig r("F10");
  inout::askquest();
  EXPECT_EQ(inout::uc[1].champ, "  Sound Blaster");
  EXPECT_EQ(inout::uc[2].champ, " 286 ");
  EXPECT_EQ(inout::nbuc, 2);
  EXPECT_EQ(inout::curch, 1);
  EXPECT_FALSE(inout::upcha);
  EXPECT_EQ(r.m.mode, pc::kModeText25);
  EXPECT_TRUE(screen_cleared(r.m));
}

TEST(Askquest, TheTwoFields) {
  Rig r("F10");
  inout::askquest();
  const inout::un_cham& dev = inout::uc[1];
  const inout::un_cham& cpu = inout::uc[2];
  // In order: column, row, width, kind, number of choices and length of the help text. Width 17 is
  // exactly "Sound Blaster Pro", the longest device. Kind 3 is the one that takes choices rather
  // than typing.
  EXPECT_EQ(std::vector<int>({dev.x, dev.y, dev.lon, dev.typ, dev.nbmulti, dev.aide.length()}),
            std::vector<int>({33, 16, 17, 3, 5, 0}));
  EXPECT_EQ(std::vector<int>({cpu.x, cpu.y, cpu.lon, cpu.typ, cpu.nbmulti, cpu.aide.length()}),
            std::vector<int>({38, 19, 5, 3, 4, 0}));
  // Choices are stored from index 1, the tables here from 0, hence the shift.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dev.multi[i + 1].str(), kDevices[i]);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cpu.multi[i + 1].str(), kProcessors[i]);
}

TEST(Askquest, DrawsTheFormOnTheStartScreen) {
  Rig r("LEFT TAB F10");
  inout::askquest();
  // A snapshot shows the screen before its key acts: seen[0] is the form as first drawn, seen[1]
  // follows LEFT and seen[2] follows TAB.
  ASSERT_EQ(r.seen.size(), 3u);
  const auto& t0 = r.seen[0].text;
  const std::string prompt = "Press <F10> to run the loader or <ESCAPE> to Quit";
  // The prompt has 49 characters, so 15 blanks before and 16 after fill the whole row of 80.
  EXPECT_EQ(Rig::chars_of(t0, 1, 25, 80), std::string(15, ' ') + prompt + std::string(16, ' '));
  // The byte after the character is its attribute: 0x5F is bright white on magenta.
  EXPECT_EQ(t0[Rig::cell(1, 25) + 1], 0x5F);
  // Field 1 being edited: yellow on blue; field 2 bright white on black.
  EXPECT_EQ(Rig::chars_of(t0, 33, 16, 17), "  Sound Blaster  ");
  for (int c = 33; c <= 49; ++c) EXPECT_EQ(t0[Rig::cell(c, 16) + 1], 0x1E) << c;
  EXPECT_EQ(Rig::chars_of(t0, 38, 19, 5), " 286 ");
  for (int c = 38; c <= 42; ++c) EXPECT_EQ(t0[Rig::cell(c, 19) + 1], 0x0F) << c;
  EXPECT_EQ(r.seen[0].col, 33);
  EXPECT_EQ(r.seen[0].row, 16);
  // Left at the start shows the last device.
  EXPECT_EQ(Rig::chars_of(r.seen[1].text, 33, 16, 17), "  Covox (LPT1)   ");
  // Tab: the device is stored and field 2 is edited.
  const auto& t2 = r.seen[2].text;
  EXPECT_EQ(Rig::chars_of(t2, 33, 16, 17), "  Covox (LPT1)   ");
  // The colours have changed places: the field left behind takes 0x0F and the one now edited takes
  // 0x1E.
  EXPECT_EQ(t2[Rig::cell(33, 16) + 1], 0x0F);
  EXPECT_EQ(t2[Rig::cell(38, 19) + 1], 0x1E);
  EXPECT_EQ(r.seen[2].col, 38);
  EXPECT_EQ(r.seen[2].row, 19);
}

struct Flow {
  const char* keys;
  const char* device;
  const char* processor;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Flow.
void PrintTo(const Flow& f, std::ostream* os) {
  *os << "keys \"" << f.keys << "\" choose \"" << f.device << "\" and \"" << f.processor << "\"";
}

class AskquestFlow : public ::testing::TestWithParam<Flow> {};

TEST_P(AskquestFlow, F10ReturnsTheChoicesOnShow) {
  const Flow& f = GetParam();
  Rig r(f.keys);
  inout::askquest();
  EXPECT_EQ(inout::uc[1].champ.str(), f.device);
  EXPECT_EQ(inout::uc[2].champ.str(), f.processor);
  EXPECT_TRUE(screen_cleared(r.m));
}

// Both lists wrap, and so does moving between the fields. UP from the device lands on the
// processor, so "UP RIGHT F10" changes 286 to 386sx and leaves the device alone. Four RIGHTs on
// the four processors come back to 286, as five SPACEs do on the five devices. The last case shows
// that keys without a meaning here change nothing. Test names are made from the keys, so each key
// string must be different.
INSTANTIATE_TEST_SUITE_P(Keys, AskquestFlow,
                         ::testing::Values(Flow{"F10", "  Sound Blaster", " 286 "},
                                           Flow{"RIGHT RIGHT RIGHT TAB RIGHT F10", "      Adlib", "386sx"},
                                           Flow{"RIGHT F10", "Sound Blaster Pro", " 286 "},
                                           Flow{"LEFT F10", "  Covox (LPT1)", " 286 "},
                                           Flow{"SPACE SPACE F10", "     Speaker", " 286 "},
                                           Flow{"SPACE SPACE SPACE SPACE SPACE F10", "  Sound Blaster", " 286 "},
                                           Flow{"UP RIGHT F10", "  Sound Blaster", "386sx"},
                                           Flow{"TAB LEFT F10", "  Sound Blaster", "486dx"},
                                           Flow{"RIGHT UP DOWN F10", "Sound Blaster Pro", " 286 "},
                                           Flow{"RIGHT ENTER RIGHT RIGHT SHIFT+TAB RIGHT F10", "     Speaker", "386dx"},
                                           Flow{"TAB RIGHT RIGHT RIGHT RIGHT TAB F10", "  Sound Blaster", " 286 "},
                                           Flow{"a HOME DEL 1 F10", "  Sound Blaster", " 286 "}),
                         [](const auto& info) { return inout_test::case_name(info.param.keys); });

class AskquestEsc : public ::testing::TestWithParam<const char*> {};

TEST_P(AskquestEsc, EndsTheProgramWithCode0AndAClearedScreen) {
  Rig r(GetParam());
  bool returned = false;
  // run_program hands back the exit code when the body ends the program, so the test itself
  // survives; the flag tells that apart from askquest simply returning.
  const int code = pc::run_program(r.m, [&] {
    inout::askquest();
    returned = true;
  });
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(returned);
  EXPECT_TRUE(screen_cleared(r.m));
}

// ESC is tried in both fields, after changed choices and after moves, because none of these may
// alter the code or the cleared screen.
INSTANTIATE_TEST_SUITE_P(Keys, AskquestEsc,
                         ::testing::Values("ESC", "RIGHT ESC", "TAB ESC", "TAB RIGHT ESC", "UP LEFT ESC",
                                           "RIGHT TAB LEFT DOWN ESC"),
                         [](const auto& info) { return inout_test::case_name(info.param); });

}  // namespace
