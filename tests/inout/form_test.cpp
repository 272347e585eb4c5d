// The form loop: the prompt, moving between fields, the colours of the field
// being edited, number ranges, yes/no and choice fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "inout/inout.h"
#include "tests/inout/rig.h"

namespace {

using inout_test::kMarkChar;
using inout_test::Rig;

// The text is 49 characters long, so centring it on an 80-column row leaves 31 cells to share: 15
// in front and 16 behind.
const std::string kPrompt = "Press <F10> to run the loader or <ESCAPE> to Quit";

// Fills entry i of the field table as a choice field 8 cells wide. Call it after the Rig is built,
// because the Rig constructor resets the unit and would wipe the entry again.
void choice_field(int i, uint8_t x, uint8_t y, std::vector<const char*> choices, const char* value = "") {
  inout::un_cham& f = inout::uc[i];
  f.champ = value;
  f.x = x;
  f.y = y;
  f.lon = 8;
  f.typ = 3;
  // Choices are counted from 1, so slot 0 is left alone: {"a", "b"} goes to multi[1] and multi[2],
  // with nbmulti 2.
  for (size_t k = 0; k < choices.size(); ++k) f.multi[k + 1] = choices[k];
  f.nbmulti = static_cast<uint8_t>(choices.size());
}

// Fills entry i for the kinds that take no choice list: the tests pass typ 0 for text, 1 for a
// number and 2 for yes/no. It leaves min and max as they are, so a number test has to set them
// afterwards.
void text_field(int i, uint8_t x, uint8_t y, int16_t lon, uint8_t typ, const char* value) {
  inout::un_cham& f = inout::uc[i];
  f.champ = value;
  f.x = x;
  f.y = y;
  f.lon = lon;
  f.typ = typ;
}

// The form with the colours the setup form uses.
bool run_form() { return inout::edi_champs(inout::xBLACK, inout::xhWHITE, inout::xBLUE, inout::xhYELLOW); }

// The colours passed here are arbitrary and differ from those of run_form, yet row 25 must still
// come out in 0x5F, which is background 5 and foreground 15. The mark laid down first proves that
// the whole row is written, blanks included.
TEST(Form, PromptCentredOnRow25WhateverTheColours) {
  Rig r("F10");
  r.fill_mark();
  inout::nbuc = 1;
  choice_field(1, 5, 5, {"a", "b"});
  EXPECT_TRUE(inout::edi_champs(2, 3, 4, 5));
  ASSERT_EQ(r.seen.size(), 1u);
  const std::string row = std::string(15, ' ') + kPrompt + std::string(16, ' ');
  // The row is checked both while F10 is awaited and after the form has returned, so a form that
  // wiped its prompt on the way out would fail.
  for (const auto& text : {r.seen[0].text, r.m.text}) {
    EXPECT_EQ(Rig::chars_of(text, 1, 25, 80), row);
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(text[Rig::cell(c, 25) + 1], 0x5F) << c;
  }
}

// One row of the movement table. curch needs one entry for each key, the closing F10 or ESC
// included, since a field is noted at each wait.
struct MoveCase {
  const char* keys;
  int fields;
  std::vector<int> curch;  // the field being edited while each key was awaited
  bool result;
};

// Gives the words a test name is built from, such as "UP ESC in 2 fields". Keys and field count
// together must differ between cases, because gtest refuses two tests of one name in a suite.
std::string words(const MoveCase& c) {
  return std::string(c.keys) + " in " + std::to_string(c.fields) + (c.fields == 1 ? " field" : " fields");
}

void PrintTo(const MoveCase& c, std::ostream* os) {
  *os << "keys \"" << c.keys << "\" in " << c.fields << (c.fields == 1 ? " field" : " fields") << ": field";
  for (const int f : c.curch) *os << " " << f;
  *os << " edited while they were awaited, the form returns " << std::boolalpha << c.result;
}

class FormMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(FormMoves, UpDownTabShiftTabEnterWrapAround) {
  const MoveCase& c = GetParam();
  Rig r(c.keys);
  std::vector<int> seen;
  // Runs while the form waits, before the awaited key is handed over, so it notes the field that
  // key will act on and not the one it leads to.
  r.on_wait = [&] { seen.push_back(inout::curch); };
  inout::nbuc = static_cast<int16_t>(c.fields);
  // A case may ask for more fields than the table holds. nbuc then keeps the larger number, while
  // only entries that exist are filled and checked.
  const int in_table = std::min(c.fields, inout::ucnbmax);
  for (int i = 1; i <= in_table; ++i) choice_field(i, 5, static_cast<uint8_t>(2 * i), {"a", "b", "c"}, "a");
  EXPECT_EQ(run_form(), c.result);
  EXPECT_EQ(seen, c.curch);
  // The last key ends the form without moving, so curch still names the field in which that key
  // was awaited.
  EXPECT_EQ(inout::curch, c.curch.back());
  // Moving never changes a choice.
  for (int i = 1; i <= in_table; ++i) EXPECT_EQ(inout::uc[i].champ, "a") << i;
}

// Traced for "UP DOWN DOWN ESC" in 3 fields: the form starts in 1, Up wraps to 3, Down wraps back
// to 1, Down goes to 2, and ESC there returns false. With a single field every move lands on field
// 1 again. With nbuc 7, Up from field 1 must reach 5, the end of the table, and not 7.
INSTANTIATE_TEST_SUITE_P(Keys, FormMoves,
                         ::testing::Values(MoveCase{"F10", 2, {1}, true}, MoveCase{"ESC", 2, {1}, false},
                                           MoveCase{"DOWN DOWN DOWN F10", 2, {1, 2, 1, 2}, true},
                                           MoveCase{"UP UP F10", 2, {1, 2, 1}, true},
                                           MoveCase{"TAB TAB F10", 2, {1, 2, 1}, true},
                                           MoveCase{"ENTER SHIFT+TAB SHIFT+TAB F10", 2, {1, 2, 1, 2}, true},
                                           MoveCase{"UP ESC", 2, {1, 2}, false},
                                           MoveCase{"UP DOWN TAB F10", 1, {1, 1, 1, 1}, true},
                                           MoveCase{"UP DOWN DOWN ESC", 3, {1, 3, 1, 2}, false},
                                           MoveCase{"UP DOWN F10", 7, {1, 5, 1}, true}),
                         [](const auto& info) { return inout_test::case_name(words(info.param)); });

// Two waits give two pictures: one with field 1 being edited, one after Down with field 2 being
// edited. Comparing them shows that a field left behind goes back to the resting colours.
TEST(Form, EditedFieldInItsColoursOthersInTheirsNothingRedrawnAtTheEnd) {
  Rig r("DOWN F10");
  r.fill_mark();
  inout::nbuc = 2;
  text_field(1, 10, 3, 5, 0, "abc");
  choice_field(2, 20, 4, {"x", "y"}, "y");
  EXPECT_TRUE(run_form());
  ASSERT_EQ(r.seen.size(), 2u);
  // Collects the attribute bytes of n cells in a row. The attribute is the second byte of each
  // two-byte cell, hence the + 1.
  auto attrs = [](const auto& text, int x, int y, int n) {
    std::vector<int> a;
    for (int i = 0; i < n; ++i) a.push_back(text[Rig::cell(x + i, y) + 1]);
    return a;
  };
  // An attribute is background * 16 + foreground. Blue 1 and bright yellow 14 give 0x1E for the
  // edited field; black 0 and bright white 15 give 0x0F for the others. The vector lengths 5 and 8
  // are the two field widths.
  const std::vector<int> edit5(5, 0x1E), rest5(5, 0x0F), edit8(8, 0x1E), rest8(8, 0x0F);
  EXPECT_EQ(Rig::chars_of(r.seen[0].text, 10, 3, 5), "abc  ");
  EXPECT_EQ(attrs(r.seen[0].text, 10, 3, 5), edit5);
  EXPECT_EQ(Rig::chars_of(r.seen[0].text, 20, 4, 8), "y       ");
  EXPECT_EQ(attrs(r.seen[0].text, 20, 4, 8), rest8);
  // Field 1 covers columns 10 to 14, so column 15 is the first cell after it and must keep the
  // mark.
  EXPECT_EQ(r.seen[0].text[Rig::cell(15, 3)], kMarkChar);
  EXPECT_EQ(attrs(r.seen[1].text, 10, 3, 5), rest5);
  EXPECT_EQ(attrs(r.seen[1].text, 20, 4, 8), edit8);
  // The cursor stands on the first cell of the choice field while its key is awaited.
  EXPECT_EQ(r.seen[1].col, 20);
  EXPECT_EQ(r.seen[1].row, 4);
  // After F10 the last field is still in the editing colours, so the form does not repaint it in
  // the resting ones before it returns.
  EXPECT_EQ(attrs(r.m.text, 20, 4, 8), edit8);
  EXPECT_EQ(inout::curch, 2);
}

// Calls the drawing routine alone, without the key loop. Red 4 as background and bright green 10
// as foreground give 0x4A.
TEST(Form, AffChampsDrawsStoredValuesPaddedToTheirWidths) {
  Rig r;
  r.fill_mark();
  inout::nbuc = 2;
  text_field(1, 3, 2, 4, 0, "ab");
  // Three cells from column 79 are columns 79 and 80 of row 3 and then column 1 of row 4, which is
  // why the attribute at (1, 4) is checked below.
  text_field(2, 79, 3, 3, 0, "xyz");
  inout::aff_champs(inout::xRED, inout::xhGREEN);
  EXPECT_EQ(r.chars(3, 2, 5), std::string("ab  ") + char(kMarkChar));
  EXPECT_EQ(r.attr(3, 2), 0x4A);
  EXPECT_EQ(r.chars(79, 3, 3), "xyz");  // runs on to the next row
  EXPECT_EQ(r.attr(1, 4), 0x4A);
  EXPECT_EQ(r.ch(2, 2), kMarkChar);
}

// End puts the cursor behind "abc", so d is appended, and Enter stores "abcd" while moving to
// field 2. F10 there must leave "q" as it was.
TEST(Form, TextFieldThroughTheForm) {
  Rig r("END d ENTER F10");
  inout::nbuc = 2;
  text_field(1, 10, 3, 10, 0, "abc");
  text_field(2, 10, 4, 10, 0, "q");
  EXPECT_TRUE(run_form());
  EXPECT_EQ(inout::uc[1].champ, "abcd");
  EXPECT_EQ(inout::uc[2].champ, "q");
  EXPECT_EQ(inout::curch, 2);
}

TEST(Form, UpchaTextFieldStoresCapitals) {
  Rig r("a F10");
  // Set after the Rig is built, since its constructor resets the unit and with it this flag.
  inout::upcha = true;
  inout::nbuc = 1;
  text_field(1, 10, 3, 10, 0, "");
  EXPECT_TRUE(run_form());
  EXPECT_EQ(inout::uc[1].champ, "A");
}

// One row of the number table: a starting value, the range, the keys, and what the field holds
// once the form has returned.
struct NumberCase {
  const char* what;
  const char* value;
  int32_t min, max;
  const char* keys;
  std::string stored;
  int last_curch;  // the field being edited when the last key was awaited
  bool result;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << c.what << ": \"" << c.value << "\" in " << c.min << ".." << c.max << ", keys \"" << c.keys << "\", stores "
      << ::testing::PrintToString(c.stored) << ", the last key awaited in field " << c.last_curch
      << ", the form returns " << std::boolalpha << c.result;
}

class FormNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(FormNumber, OutOfRangeNeverKept) {
  const NumberCase& c = GetParam();
  Rig r(c.keys);
  int last = 0;
  // Overwritten at each wait, so after the form returns it holds the field in which the last key
  // was awaited.
  r.on_wait = [&] { last = inout::curch; };
  inout::nbuc = 2;
  text_field(1, 10, 3, 3, 1, c.value);
  inout::uc[1].min = c.min;
  inout::uc[1].max = c.max;
  // The second field gives the moving keys somewhere to go: last_curch 2 means field 1 was left, 1
  // means it was not.
  choice_field(2, 10, 4, {"a", "b"});
  EXPECT_EQ(run_form(), c.result);
  EXPECT_EQ(inout::uc[1].champ.str(), c.stored);
  EXPECT_EQ(last, c.last_curch);
}

// Traced for "42" in 1..99: End and 0 make 420, which is over 99, so leaving the field brings 42
// back; End, Backspace and 7 make 47, which is kept. An emptied field counts as 0, so it is stored
// as one blank in 0..99 but falls back to 42 in 1..99. In the Delete case the typed 999 is dropped
// and editing starts again from the empty value, so only the 7 remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormNumber,
    ::testing::Values(
        NumberCase{"150 out of range: empty again, next field", "", 1, 99, "1 5 0 ENTER F10", "", 2, true},
        NumberCase{"42 kept", "", 1, 99, "4 2 ENTER F10", "42", 2, true},
        NumberCase{"edited in range, F10", "42", 1, 99, "END BKSP 7 F10", "47", 1, true},
        NumberCase{"out of range with F10: back, form ends", "42", 1, 99, "END 0 F10", "42", 1, true},
        NumberCase{"out of range with Up: back, moves", "42", 1, 99, "END 0 UP F10", "42", 2, true},
        NumberCase{"ESC in range puts back", "42", 1, 99, "END BKSP 7 ESC", "42", 1, false},
        NumberCase{"emptied, 0 not in range", "42", 1, 99, "DEL DEL TAB F10", "42", 2, true},
        NumberCase{"emptied, 0 in range: a blank", "42", 0, 99, "DEL DEL TAB F10", " ", 2, true},
        NumberCase{"the minus key is no digit", "3", -5, 5, "HOME - F10", "3", 1, true},
        NumberCase{"upper bound included", "", 1, 99, "9 9 F10", "99", 1, true},
        NumberCase{"Delete past the end edits the field again", "", 1, 50, "9 9 9 DEL 7 F10", "7", 1, true}),
    [](const auto& info) { return inout_test::case_name(info.param.what); });

TEST(Form, RangeLineOnRow23WhileANumberIsEdited) {
  // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int:
  // negating it would give a wider type, which braces refuse to narrow.
  const struct {
    int32_t min, max;
    std::string line;
  } cases[] = {{1, 99, "Valid range : 1 to 99."},
               {-2147483647 - 1, 2147483647, "Valid range : -2147483648 to 2147483647."}};
  for (const auto& c : cases) {
    // A new Rig for each pass resets the unit and the screen. Its five keys give five waits: the
    // first four in the number field, the last one in the choice field that Tab moves to.
    Rig r("9 9 DEL TAB F10");
    r.fill_mark();
    inout::nbuc = 2;
    text_field(1, 10, 3, 2, 1, "");
    inout::uc[1].min = c.min;
    inout::uc[1].max = c.max;
    choice_field(2, 10, 4, {"a", "b"});
    EXPECT_TRUE(run_form());
    ASSERT_EQ(r.seen.size(), 5u);
    // The short line has 22 characters and so starts after (80 - 22) / 2 = 29 blanks; the long one
    // has 40 and starts after 20.
    const int lead = (80 - static_cast<int>(c.line.size())) / 2;
    const std::string row = std::string(lead, ' ') + c.line + std::string(80 - lead - c.line.size(), ' ');
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(Rig::chars_of(r.seen[k].text, 1, 23, 80), row) << k;
      for (int col = 1; col <= 80; ++col) ASSERT_EQ(r.seen[k].text[Rig::cell(col, 23) + 1], 0x0B);
    }
    // After Delete past the end the field is edited afresh from its old value.
    EXPECT_EQ(Rig::chars_of(r.seen[3].text, 10, 3, 2), "  ");
    // The cursor is back on the first cell of the field, not behind the two digits typed before
    // Delete.
    EXPECT_EQ(r.seen[3].col, 10);
    // In the next field row 23 is blank in black.
    for (int col = 1; col <= 80; ++col) {
      // Both bytes matter: a blank with a coloured background would still show as a bar.
      ASSERT_EQ(r.seen[4].text[Rig::cell(col, 23)], ' ');
      ASSERT_EQ(r.seen[4].text[Rig::cell(col, 23) + 1], 0);
    }
  }
}

// The field is 3 cells wide but is edited in one. Its first cell therefore takes the editing
// colours 0x1E, while the other two keep the resting 0x0F from when the whole field was drawn.
TEST(Form, YesNoShownOneCellWideAsItsChoice) {
  Rig r("RIGHT ENTER F10");
  r.fill_mark();
  inout::nbuc = 2;
  text_field(1, 10, 3, 3, 2, "y");
  choice_field(2, 10, 4, {"a", "b"});
  EXPECT_TRUE(run_form());
  ASSERT_EQ(r.seen.size(), 3u);
  // Entered: its value is the choice on show at once.
  EXPECT_EQ(Rig::chars_of(r.seen[0].text, 10, 3, 3), "Y  ");
  EXPECT_EQ(r.seen[0].text[Rig::cell(10, 3) + 1], 0x1E);
  EXPECT_EQ(r.seen[0].text[Rig::cell(11, 3) + 1], 0x0F);
  EXPECT_EQ(r.seen[0].text[Rig::cell(12, 3) + 1], 0x0F);
  EXPECT_EQ(r.seen[0].text[Rig::cell(13, 3)], kMarkChar);
  EXPECT_EQ(Rig::chars_of(r.seen[1].text, 10, 3, 1), "N");
  EXPECT_EQ(inout::uc[1].champ, "N");
  // text_field sets no choices, so the count and the entries Y and N must have been filled in by
  // the form itself.
  EXPECT_EQ(inout::uc[1].nbmulti, inout::multimax);
  EXPECT_EQ(inout::uc[1].multi[1], "Y");
  EXPECT_EQ(inout::uc[1].multi[2], "N");
}

TEST(Form, ChoiceFieldValueBecomesChoiceOneBeforeAnyKey) {
  Rig r("F10");
  std::string at_first_key;
  // The value is read during the wait, before F10 arrives, so it can only have been stored on
  // entry to the field. The empty text matches neither choice, and choice 1 takes its place.
  r.on_wait = [&] { at_first_key = inout::uc[1].champ.str(); };
  inout::nbuc = 1;
  choice_field(1, 10, 3, {"one", "two"}, "");
  EXPECT_TRUE(run_form());
  EXPECT_EQ(at_first_key, "one");
}

struct EscCase {
  const char* what;
  uint8_t typ;
  const char* value;
  const char* keys;
  std::string stored;
};

void PrintTo(const EscCase& c, std::ostream* os) {
  *os << c.what << ": \"" << c.value << "\" of kind " << int{c.typ} << " in choices one, two, keys \"" << c.keys
      << "\", stores " << ::testing::PrintToString(c.stored);
}

class FormEsc : public ::testing::TestWithParam<EscCase> {};

TEST_P(FormEsc, PutsBackTheFirstCharacter) {
  const EscCase& c = GetParam();
  Rig r(c.keys);
  inout::nbuc = 1;
  choice_field(1, 10, 3, {"one", "two"}, c.value);
  // choice_field sets kind 3, so the yes/no cases put their own kind over it.
  inout::uc[1].typ = c.typ;
  EXPECT_FALSE(run_form());
  EXPECT_EQ(inout::uc[1].champ.str(), c.stored);
}

// With one field, Tab stores "two" and comes back to the same field, so the ESC that follows
// returns to "two" and not to "one". For "xyz", entry stores "one" and ESC puts back only the x,
// which gives "xne". A yes/no value has a single character, so restoring the first restores all of
// it, and "n" stays lower case.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormEsc,
    ::testing::Values(EscCase{"a choice is kept", 3, "one", "RIGHT ESC", "one"},
                      EscCase{"stepped and stored, then ESC", 3, "one", "RIGHT TAB RIGHT ESC", "two"},
                      // A value that matched nothing took choice 1 on entry; ESC
                      // restores only the first character.
                      EscCase{"no match", 3, "xyz", "ESC", "xne"}, EscCase{"yes/no kept", 2, "N", "RIGHT ESC", "N"},
                      EscCase{"yes/no lower case", 2, "n", "ESC", "n"}),
    [](const auto& info) { return inout_test::case_name(info.param.what); });

// Kind 9 is none of the kinds used by the other tests. The letter a must be swallowed without
// changing "abc", and Down must still move on, so such a field cannot trap the user.
TEST(Form, FieldOfUnknownKindCanBeLeftButNotTyped) {
  Rig r("a DOWN F10");
  inout::nbuc = 2;
  text_field(1, 10, 3, 5, 9, "abc");
  choice_field(2, 10, 4, {"a", "b"});
  EXPECT_TRUE(run_form());
  EXPECT_EQ(inout::uc[1].champ, "abc");
  EXPECT_EQ(inout::curch, 2);
}

TEST(Form, NoFieldsWaitsForF10OrEsc) {
  {
    Rig r("a DOWN F10");
    EXPECT_TRUE(run_form());
    // Three waits for three keys: neither the letter nor Down ends the form or is skipped when
    // nbuc is 0.
    EXPECT_EQ(r.seen.size(), 3u);
  }
  {
    Rig r("ESC");
    EXPECT_FALSE(run_form());
  }
}

// The Rig has already reset the unit once, so each value is first changed and the reset is then
// called directly.
TEST(Unit, ResetRestoresTheStartState) {
  Rig r;
  inout::nbuc = 3;
  inout::curch = 2;
  inout::upcha = true;
  inout::uc[1].champ = "abc";
  inout::uc[5].multi[15] = "z";
  inout::reset_unit();
  EXPECT_EQ(inout::nbuc, 0);
  EXPECT_EQ(inout::curch, 0);
  EXPECT_FALSE(inout::upcha);
  // Looks at the stored character as well as the length, because setting the length to 0 alone
  // would leave the old "a" behind.
  EXPECT_EQ(inout::uc[1].champ[1], 0);
  EXPECT_EQ(inout::uc[1].champ.length(), 0);
  EXPECT_EQ(inout::uc[5].multi[15].length(), 0);
}

}  // namespace
