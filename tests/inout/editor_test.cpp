// Text entry and choice entry, key by key.
#include <gtest/gtest.h>

#include <string>

#include "inout/inout.h"
#include "tests/inout/rig.h"

namespace {

using inout_test::kMarkAttr;
using inout_test::kMarkChar;
using inout_test::Rig;

// Feeds scripted keys to the two field editors, getstspec for typed text and getmulti for picking
// from a list, and checks the code returned, the value left in the caller's string and what was on
// screen. Rig supplies the keys and keeps a snapshot in r.seen for each key awaited, so a snapshot
// shows the effect of the keys before it. getmulti gets its choices through the globals uc and
// curch, which a test must fill before the call. Most cases sit in tables, and these two constants
// are the place where the text fields are drawn.
constexpr int16_t kX = 10, kY = 5;

struct TextCase {
  const char* what;
  std::string value;
  // The width in cells. The cursor may stand one past it, so a field of 5 has places 1 to 6.
  int16_t lon;
  // Kind of field: 0 takes text, 1 digits, 2 only Y or N, and 3 is a choice, which refuses typing.
  uint8_t typ;
  const char* keys;
  int16_t code;        // what the edit returns
  std::string stored;  // the value afterwards
  // Places count from 1. With "abc" and "END d ENTER", END goes to place 4 and d moves on to 5,
  // where ENTER is awaited.
  int p;               // cursor place while the last key was awaited (0: not checked)
};

// The kind is a uint8_t, which a stream would print as a raw character; int{} makes it a number.
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.what << ": " << ::testing::PrintToString(c.value) << " in a field of " << c.lon << " of kind " << int{c.typ}
      << ", keys \"" << c.keys << "\", returns " << inout_test::code_name(c.code) << " with "
      << ::testing::PrintToString(c.stored);
  if (c.p > 0) *os << ", the last key awaited in place " << c.p;
}

class Getstspec : public ::testing::TestWithParam<TextCase> {};

TEST_P(Getstspec, Keys) {
  const TextCase& c = GetParam();
  Rig r(c.keys);
  // The editor works on this string by reference, so what it stores, or leaves alone, is read back
  // from it below.
  pc::STRING st = c.value;
  const int16_t code = inout::getstspec(kX, kY, inout::xBLUE, inout::xhYELLOW, c.lon, st, c.typ);
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(st.str(), c.stored);
  if (c.p > 0) {
    // back() on an empty vector is undefined, so the test stops here if no key was awaited.
    ASSERT_FALSE(r.seen.empty());
    // Place 1 is the field's own column, so place p is column kX + p - 1; place 5 is column 14.
    EXPECT_EQ(r.seen.back().col, kX + c.p - 1);
    EXPECT_EQ(r.seen.back().row, kY);
  }
}

constexpr int16_t kEsc = 27;
using inout::tBAS;
using inout::tF10;
using inout::tHAUT;

// Insert needs a blank last cell: "ab" in 3 cells takes x to become "xab", then refuses y. End
// goes one past the last non-blank but counts the first cell as used, so in an empty field it
// lands on place 2 and a gives " a". Keys without a character come in as their scan codes, 73 for
// Page Up being I, which a number field refuses. Delete one past the field returns tDELETE and
// drops the edit: "abc" had already lost its a, yet "abc" is what remains.
INSTANTIATE_TEST_SUITE_P(
    Text, Getstspec,
    ::testing::Values(
        TextCase{"End goes after the text, typing appends", "abc", 10, 0, "END d ENTER", tBAS, "abcd", 5},
        TextCase{"insert in the middle", "ac", 10, 0, "RIGHT b ENTER", tBAS, "abc", 3},
        TextCase{"insert drops the last blank", "ab", 3, 0, "HOME x y ENTER", tBAS, "xab", 2},
        TextCase{"insert refused while the last cell is used", "abcde", 5, 0, "HOME x ENTER", tBAS, "abcde", 1},
        TextCase{"overwrite replaces under the cursor", "abcde", 5, 0, "INS x ENTER", tBAS, "xbcde", 2},
        TextCase{"overwrite on the last cell, then past it", "abcd", 5, 0, "END INS x y ENTER", tBAS, "abcdx", 6},
        TextCase{"Backspace removes before the cursor", "abc", 10, 0, "END BKSP ENTER", tBAS, "ab", 3},
        TextCase{"Backspace at the first cell does nothing", "abc", 10, 0, "BKSP ENTER", tBAS, "abc", 1},
        TextCase{"Backspace in the middle", "abc", 10, 0, "RIGHT BKSP ENTER", tBAS, "bc", 1},
        TextCase{"Delete removes under the cursor", "abc", 10, 0, "RIGHT DEL ENTER", tBAS, "ac", 2},
        TextCase{"cleared with Delete: a single blank", "abc", 10, 0, "DEL DEL DEL TAB", tBAS, " ", 1},
        TextCase{"Left stops at the first cell", "abc", 10, 0, "LEFT LEFT x ENTER", tBAS, "xabc", 2},
        TextCase{"Home", "abc", 10, 0, "END HOME x ENTER", tBAS, "xabc", 2},
        TextCase{"Right stops one past the field; typing there does nothing", "abcde", 5, 0,
                 "RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT x ENTER", tBAS, "abcde", 6},
        TextCase{"End in an all-blank field goes to the second cell", "", 5, 0, "END a ENTER", tBAS, " a", 3},
        TextCase{"End counts the first cell as used", " ", 5, 0, "END ENTER", tBAS, " ", 2},
        TextCase{"trailing blanks are cut, inner ones kept", "a b  ", 10, 0, "ENTER", tBAS, "a b", 1},
        TextCase{"a longer value is cut to the width", "abcdefgh", 5, 0, "ENTER", tBAS, "abcde", 1},
        TextCase{"Space types a blank", "ab", 5, 0, "RIGHT SPACE ENTER", tBAS, "a b", 3},
        TextCase{"ESC keeps the value", "abc", 10, 0, "x ESC", kEsc, "abc", 2},
        TextCase{"Up stores", "abc", 10, 0, "x UP", tHAUT, "xabc", 2},
        TextCase{"Shift+Tab is Up", "abc", 10, 0, "x SHIFT+TAB", tHAUT, "xabc", 2},
        TextCase{"Down stores", "abc", 10, 0, "x DOWN", tBAS, "xabc", 2},
        TextCase{"Tab is Down", "abc", 10, 0, "x TAB", tBAS, "xabc", 2},
        TextCase{"F10 stores", "abc", 10, 0, "x F10", tF10, "xabc", 2},
        TextCase{"F10 on an empty field stores a blank", "", 4, 0, "F10", tF10, " ", 1},
        TextCase{"Page Up types I", "", 5, 0, "PGUP ENTER", tBAS, "I", 2},
        TextCase{"F1 types its scan code's character", "", 5, 0, "F1 ENTER", tBAS, ";", 2},
        TextCase{"Page Down types Q", "", 5, 0, "PGDN ENTER", tBAS, "Q", 2},
        TextCase{"Delete past the end leaves without storing", "abc", 3, 0, "DEL RIGHT RIGHT RIGHT DEL", inout::tDELETE,
                 "abc", 4},
        TextCase{"number: digits only", "", 3, 1, "1 a 2 - SPACE PGUP ENTER", tBAS, "12", 3},
        TextCase{"number: digits up to the width", "", 3, 1, "1 2 3 4 ENTER", tBAS, "123", 4},
        TextCase{"yes/no starts in overwrite", "N", 1, 2, "y ENTER", tBAS, "y", 2},
        TextCase{"yes/no takes only Y and N", "N", 3, 2, "x 1 Y n ENTER", tBAS, "Yn", 3},
        TextCase{"a choice kind takes no typing", "ab", 5, 3, "x ENTER", tBAS, "ab", 1},
        TextCase{"a width past 80 is cut to 80", std::string(85, 'z'), 90, 0, "END ENTER", tBAS, std::string(80, 'z'),
                 81}),
    [](const auto& info) { return inout_test::case_name(info.param.what); });

TEST(GetstspecDraw, BufferInTheEditColoursAndCursorOnThePlace) {
  Rig r("RIGHT HOME x ENTER");
  // Marks the whole screen beforehand, so that anything drawn outside the field would show.
  r.fill_mark();
  pc::STRING st = "abc";
  inout::getstspec(kX, kY, inout::xBLUE, inout::xhYELLOW, 6, st, 0);
  ASSERT_EQ(r.seen.size(), 4u);
  const auto& first = r.seen[0];
  EXPECT_EQ(Rig::chars_of(first.text, kX, kY, 6), "abc   ");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(first.text[Rig::cell(kX + i, kY) + 1], 0x1E) << i;
  // The six cells from column 10 end at 15; the mark in column 16, and the marked attribute in
  // column 9, prove that the drawing stayed inside.
  EXPECT_EQ(first.text[Rig::cell(kX + 6, kY)], kMarkChar);
  EXPECT_EQ(first.text[Rig::cell(kX - 1, kY) + 1], kMarkAttr);
  EXPECT_EQ(first.col, kX);
  EXPECT_EQ(r.seen[1].col, kX + 1);
  EXPECT_EQ(r.seen[2].col, kX);
  EXPECT_EQ(Rig::chars_of(r.seen[3].text, kX, kY, 6), "xabc  ");
  EXPECT_EQ(r.seen[3].col, kX + 1);
}

TEST(GetstspecCursor, InsertThinOverwriteBlockAndThinOnLeaving) {
  struct Case {
    uint8_t typ;
    const char* keys;
    // Top and bottom scan line of the cursor: {13, 14} is the thin one, {0, 14} the block.
    std::vector<std::pair<int, int>> shapes;  // while each key was awaited
  };
  const Case cases[] = {
      // Text and number fields leave the shape as it was, then Insert switches it.
      {0, "INS INS ESC", {{5, 6}, {0, 14}, {13, 14}}},
      {1, "INS INS ENTER", {{5, 6}, {0, 14}, {13, 14}}},
      // Yes/no starts in overwrite mode with the thin cursor; Insert goes to insert mode.
      {2, "INS INS F10", {{13, 14}, {13, 14}, {0, 14}}},
  };
  for (const Case& c : cases) {
    Rig r(c.keys);
    // A shape the editor does not use itself, so the first snapshot tells a cursor left alone from
    // one that was set.
    inout::scur(5, 6);
    pc::STRING st = "y";
    inout::getstspec(kX, kY, 0, 7, 3, st, c.typ);
    // Stops before the loop if the counts differ, as the loop indexes seen by the expected shapes.
    ASSERT_EQ(r.seen.size(), c.shapes.size());
    for (size_t i = 0; i < c.shapes.size(); ++i) {
      EXPECT_EQ(r.seen[i].top, c.shapes[i].first) << "typ " << int{c.typ} << " key " << i;
      EXPECT_EQ(r.seen[i].bottom, c.shapes[i].second) << "typ " << int{c.typ} << " key " << i;
    }
    // The thin cursor comes back after ESC, ENTER and F10 alike, even in the last case, where the
    // block was on show when F10 was awaited.
    EXPECT_EQ(r.m.cursor_top, 13);
    EXPECT_EQ(r.m.cursor_bottom, 14);
  }
}

TEST(GetstspecUpcha, LettersBecomeCapitals) {
  const struct {
    uint8_t typ;
    const char* keys;
    const char* stored;
  } cases[] = {
      {0, "a b 1 ; ENTER", "AB1;"},
      {2, "y ENTER", "Y"},
      {0, "PGUP ENTER", "I"},
  };
  for (const auto& c : cases) {
    Rig r(c.keys);
    // A global switch rather than an argument; it applies to text and yes/no fields alike. Digits
    // and signs pass unchanged, so "a b 1 ;" gives "AB1;".
    inout::upcha = true;
    pc::STRING st = "";
    inout::getstspec(kX, kY, 0, 7, 5, st, c.typ);
    EXPECT_EQ(st, c.stored) << c.keys;
  }
}

// ---- choices ---------------------------------------------------------------

struct ChoiceCase {
  const char* what;
  // The value on entry picks the starting choice. It has to match one exactly, in case and length;
  // otherwise choice 1 is taken.
  std::string value;
  const char* keys;
  int16_t code;
  std::string stored;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << c.what << ": " << ::testing::PrintToString(c.value) << " of one, two, three, keys \"" << c.keys
      << "\", returns " << inout_test::code_name(c.code) << " with " << ::testing::PrintToString(c.stored);
}

class Getmulti : public ::testing::TestWithParam<ChoiceCase> {};

// getmulti is not told which list to use: it takes the one of field curch, so curch must point at
// the entry filled here. Choices start at index 1.
void three_choices() {
  inout::un_cham& f = inout::uc[2];
  f.multi[1] = "one";
  f.multi[2] = "two";
  f.multi[3] = "three";
  f.nbmulti = 3;
  inout::curch = 2;
}

TEST_P(Getmulti, Keys) {
  const ChoiceCase& c = GetParam();
  Rig r(c.keys);
  three_choices();
  pc::STRING st = c.value;
  EXPECT_EQ(inout::getmulti(20, 7, inout::xBLUE, inout::xhYELLOW, 6, st), c.code);
  EXPECT_EQ(st.str(), c.stored);
}

// Stepping wraps both ways: LEFT twice from "two" goes to "one" and then to "three". ESC drops the
// steps but not what entry did. With "two" the value stays "two", while an empty value matches
// nothing, has "one" stored at once, and still holds "one" after RIGHT and ESC.
INSTANTIATE_TEST_SUITE_P(
    Choices, Getmulti,
    ::testing::Values(ChoiceCase{"no match takes choice 1", "", "ENTER", tBAS, "one"},
                      ChoiceCase{"case counts", "TWO", "ENTER", tBAS, "one"},
                      ChoiceCase{"length counts", "two ", "ENTER", tBAS, "one"},
                      ChoiceCase{"Right steps on", "two", "RIGHT ENTER", tBAS, "three"},
                      ChoiceCase{"Right on the last wraps", "three", "RIGHT ENTER", tBAS, "one"},
                      ChoiceCase{"Space is Right", "three", "SPACE ENTER", tBAS, "one"},
                      ChoiceCase{"Left on the first wraps", "one", "LEFT ENTER", tBAS, "three"},
                      ChoiceCase{"Left twice", "two", "LEFT LEFT ENTER", tBAS, "three"},
                      ChoiceCase{"Up stores", "one", "SPACE UP", tHAUT, "two"},
                      ChoiceCase{"Shift+Tab stores", "one", "RIGHT SHIFT+TAB", tHAUT, "two"},
                      ChoiceCase{"Down stores", "one", "RIGHT DOWN", tBAS, "two"},
                      ChoiceCase{"Tab stores", "one", "RIGHT TAB", tBAS, "two"},
                      ChoiceCase{"F10 stores", "one", "RIGHT F10", tF10, "two"},
                      ChoiceCase{"ESC keeps the entry choice", "two", "RIGHT ESC", kEsc, "two"},
                      ChoiceCase{"ESC after entry: choice 1 was stored", "", "RIGHT ESC", kEsc, "one"},
                      ChoiceCase{"other keys do nothing", "two", "a HOME END DEL BKSP INS PGUP ENTER", tBAS, "two"}),
    [](const auto& info) { return inout_test::case_name(info.param.what); });

TEST(GetmultiDraw, ShowsOneChoiceCursorOnTheFirstCellBlanksRow23) {
  Rig r("RIGHT RIGHT ENTER");
  r.fill_mark();
  three_choices();
  pc::STRING st = "two";
  inout::getmulti(20, 7, inout::xBLUE, inout::xhYELLOW, 6, st);
  ASSERT_EQ(r.seen.size(), 3u);
  // What each awaited key finds: the entry value, then one step right, then the wrap to the first.
  // The blanks fill the six cells, so no letter of a longer choice stays behind.
  const char* shown[] = {"two   ", "three ", "one   "};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Rig::chars_of(r.seen[i].text, 20, 7, 6), shown[i]);
    for (int c = 0; c < 6; ++c) EXPECT_EQ(r.seen[i].text[Rig::cell(20 + c, 7) + 1], 0x1E);
    // Columns 20 to 25 belong to the field; 26 must still carry the mark.
    EXPECT_EQ(r.seen[i].text[Rig::cell(26, 7)], kMarkChar);
    EXPECT_EQ(r.seen[i].col, 20);
    EXPECT_EQ(r.seen[i].row, 7);
    // Row 23 is left alone until the edit ends.
    EXPECT_EQ(r.seen[i].text[Rig::cell(1, 23)], kMarkChar);
  }
  // On leaving, all 80 cells of row 23 become blanks with attribute 0, wherever the field itself
  // stands.
  for (int c = 1; c <= 80; ++c) {
    ASSERT_EQ(r.ch(c, 23), ' ');
    ASSERT_EQ(r.attr(c, 23), 0);
  }
  // The row below keeps its mark, so the blanking ends with row 23.
  EXPECT_EQ(r.ch(1, 24), kMarkChar);
}

TEST(GetmultiLimits, ChoiceCountsOutsideTheTableStayInIt) {
  {
    // No choices: the first entry is all there is.
    Rig r("RIGHT LEFT ENTER");
    inout::uc[1].multi[1] = "only";
    // With a count of 0, both RIGHT and LEFT have to stay on entry 1 instead of stepping to index
    // 0 or 2.
    inout::uc[1].nbmulti = 0;
    inout::curch = 1;
    pc::STRING st = "";
    inout::getmulti(1, 1, 0, 7, 5, st);
    EXPECT_EQ(st, "only");
  }
  {
    // More than fifteen: stepping wraps after the fifteenth.
    Rig r("RIGHT ENTER");
    inout::uc[1].multi[1] = "first";
    inout::uc[1].multi[15] = "last";
    // The count says 200, but from entry 15 RIGHT must go to entry 1, not on to 16.
    inout::uc[1].nbmulti = 200;
    inout::curch = 1;
    pc::STRING st = "last";
    inout::getmulti(1, 1, 0, 7, 5, st);
    EXPECT_EQ(st, "first");
  }
}

}  // namespace
