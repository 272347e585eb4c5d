// The keyboard: BIOS words for every key the program reads, the port-0x60
// latch, and interrupt line 1 masked at port 0x21.
#include <gtest/gtest.h>

#include "platform/input/host_keys.h"
#include "platform/input/keys.h"
#include "tests/support/run_dir.h"

namespace {

using testing_support::Rig;
using testing_support::ScratchDir;

// The two reads ReadKey gives for a key: the character, then for an
// extended key the scan code.
std::vector<int> reads_for(const std::string& name) {
  ScratchDir dir;
  Rig r(dir.path.string(), name + "@0.1");
  std::vector<int> out{pc::read_key()};
  if (out[0] == 0) out.push_back(pc::read_key());
  EXPECT_FALSE(pc::key_pressed());
  return out;
}

TEST(Keyboard, EveryKeyGivesItsCodes) {
  const struct {
    const char* key;
    std::vector<int> reads;
  } cases[] = {
      {"F10", {0, 68}},   {"SHIFT+TAB", {0, 15}}, {"ESC", {27}},    {"ENTER", {13}},   {"TAB", {9}},
      {"BKSP", {8}},      {"SPACE", {32}},        {"UP", {0, 72}},  {"DOWN", {0, 80}}, {"LEFT", {0, 75}},
      {"RIGHT", {0, 77}}, {"HOME", {0, 71}},      {"END", {0, 79}}, {"PGUP", {0, 73}}, {"PGDN", {0, 81}},
      {"INS", {0, 82}},   {"DEL", {0, 83}},       {"a", {'a'}},     {"Z", {'Z'}},      {"7", {'7'}},
      {"!", {'!'}},       {",", {','}},
  };
  for (const auto& c : cases) EXPECT_EQ(reads_for(c.key), c.reads) << c.key;
}

TEST(Keyboard, TheLatchHoldsTheLatestMakeOrBreak) {
  ScratchDir dir;
  Rig r(dir.path.string(), "ESC@1+0.5");
  EXPECT_EQ(pc::port_in(0x60), 0);
  r.clock.advance_to(pc::kNsPerSecond);
  EXPECT_EQ(pc::port_in(0x60), 1);
  r.clock.advance_to(2 * pc::kNsPerSecond);
  EXPECT_EQ(pc::port_in(0x60), 0x81);
}

TEST(Keyboard, MaskedLineOneReachesTheLatchButNotTheBiosBuffer) {
  ScratchDir dir;
  Rig r(dir.path.string(), "a@1,b@3");
  std::vector<std::string> events;
  r.m.trace = [&](std::string_view e) { events.emplace_back(e); };
  pc::port_out(0x21, 0x02);
  EXPECT_EQ(pc::port_in(0x21), 0x02);
  r.clock.advance_to(2 * pc::kNsPerSecond);
  EXPECT_EQ(pc::port_in(0x60), 0x9E);  // 'a' released
  EXPECT_FALSE(pc::key_pressed());
  pc::port_out(0x21, 0x00);
  EXPECT_EQ(pc::read_key(), 'b');
  EXPECT_EQ(events[0], "irqmask 0x02");
  EXPECT_EQ(events[1], "key 0x1E down masked");
}

TEST(Keyboard, ABlockingReadWaitsForTheNextScriptedKey) {
  ScratchDir dir;
  Rig r(dir.path.string(), "x@2.5");
  EXPECT_FALSE(pc::key_pressed());
  EXPECT_EQ(pc::read_key(), 'x');
  EXPECT_EQ(r.clock.now_ns(), 2'500'000'000);
}

}  // namespace

// ---- host keys -----------------------------------------------------------------

namespace host {

struct Mods {
  bool shift = false, ctrl = false, alt = false, caps = false, num = false;
};

// Usage ids of the keys the cases press.
// clang-format off
enum : int {
  A = 4, C = 6, Q = 20, Z = 29, N1 = 30, N2 = 31, N6 = 35, N0 = 39, ENTER = 40, ESC = 41, BKSP = 42, TAB = 43,
  SPACE = 44, MINUS = 45, EQUALS = 46, LBRACKET = 47, SEMICOLON = 51, SLASH = 56, F1 = 58, F10 = 67, F11 = 68,
  F12 = 69, INS = 73, HOME = 74, PGUP = 75, DEL = 76, END = 77, PGDN = 78, RIGHT = 79, LEFT = 80, DOWN = 81, UP = 82,
  KP_SLASH = 84, KP_STAR = 85, KP_MINUS = 86, KP_PLUS = 87, KP_ENTER = 88, KP1 = 89, KP2 = 90, KP3 = 91, KP4 = 92,
  KP5 = 93, KP6 = 94, KP7 = 95, KP8 = 96, KP9 = 97, KP0 = 98, KP_DOT = 99, LSHIFT = 225,
};
// clang-format on

std::optional<pc::KeyCode> key(int usage, char32_t ch, Mods m = {}) {
  return pc::pc_key_for(pc::HostKey{usage, ch, m.shift, m.ctrl, m.alt, m.caps, m.num});
}

constexpr Mods kShift{.shift = true}, kCtrl{.ctrl = true}, kAlt{.alt = true}, kCaps{.caps = true}, kNum{.num = true},
    kNumShift{.shift = true, .num = true}, kCapsShift{.shift = true, .caps = true};

TEST(HostKeys, GiveTheScanCodeAndBiosWordOfAPc) {
  const struct {
    const char* what;
    int usage;
    char32_t ch;
    Mods mods;
    uint8_t scan;
    uint16_t bios;
  } cases[] = {
      // Plain, shifted and Caps Lock letters; the top row and punctuation.
      {"a", A, 'a', {}, 0x1E, 0x1E61},
      {"Shift+a", A, 'a', kShift, 0x1E, 0x1E41},
      {"Caps a", A, 'a', kCaps, 0x1E, 0x1E41},
      {"Caps Shift a", A, 'a', kCapsShift, 0x1E, 0x1E61},
      {"Shift+1", N1, '1', kShift, 0x02, 0x0221},
      {"Shift+;", SEMICOLON, ';', kShift, 0x27, 0x273A},
      {"Caps 1", N1, '1', kCaps, 0x02, 0x0231},
      {"/", SLASH, '/', {}, 0x35, 0x352F},
      // A layout's letter goes by its character: AZERTY's A sits where US has Q.
      {"AZERTY a", Q, 'a', {}, 0x1E, 0x1E61},
      // A character a US PC lacks: the key's place decides.
      {"Cyrillic key", Q, U'\u0439', {}, 0x10, 0x1071},
      // Control codes.
      {"Ctrl+A", A, 'a', kCtrl, 0x1E, 0x1E01},
      {"Ctrl+C", C, 'c', kCtrl, 0x2E, 0x2E03},
      {"Ctrl+Z", Z, 'z', kCtrl, 0x2C, 0x2C1A},
      {"Ctrl+Shift+A", A, 'a', {.shift = true, .ctrl = true}, 0x1E, 0x1E01},
      {"Ctrl+[", LBRACKET, '[', kCtrl, 0x1A, 0x1A1B},
      {"Ctrl+2", N2, '2', kCtrl, 0x03, 0x0300},
      {"Ctrl+6", N6, '6', kCtrl, 0x07, 0x071E},
      {"Ctrl+-", MINUS, '-', kCtrl, 0x0C, 0x0C1F},
      {"Ctrl+;", SEMICOLON, ';', kCtrl, 0x27, 0},
      {"Ctrl+Enter", ENTER, 0, kCtrl, 0x1C, 0x1C0A},
      {"Ctrl+Bksp", BKSP, 0, kCtrl, 0x0E, 0x0E7F},
      // Alt: 0 and the key's scan code; the top row's own codes.
      {"Alt+A", A, 'a', kAlt, 0x1E, 0x1E00},
      {"Alt+Z", Z, 'z', kAlt, 0x2C, 0x2C00},
      {"Alt+Caps A", A, 'a', {.alt = true, .caps = true}, 0x1E, 0x1E00},
      {"Alt+1", N1, '1', kAlt, 0x02, 0x7800},
      {"Alt+0", N0, '0', kAlt, 0x0B, 0x8100},
      {"Alt+=", EQUALS, '=', kAlt, 0x0D, 0x8300},
      {"Alt+;", SEMICOLON, ';', kAlt, 0x27, 0},
      {"Alt+Esc", ESC, 0, kAlt, 0x01, 0},
      // Named keys.
      {"Esc", ESC, 0, {}, 0x01, 0x011B},
      {"Enter", ENTER, '\r', {}, 0x1C, 0x1C0D},
      {"Tab", TAB, '\t', {}, 0x0F, 0x0F09},
      {"Shift+Tab", TAB, '\t', kShift, 0x0F, 0x0F00},
      {"Bksp", BKSP, '\b', {}, 0x0E, 0x0E08},
      {"Space", SPACE, ' ', {}, 0x39, 0x3920},
      {"Shift+Space", SPACE, ' ', kShift, 0x39, 0x3920},
      // Function keys with each modifier.
      {"F1", F1, 0, {}, 0x3B, 0x3B00},
      {"F10", F10, 0, {}, 0x44, 0x4400},
      {"Shift+F1", F1, 0, kShift, 0x3B, 0x5400},
      {"Ctrl+F10", F10, 0, kCtrl, 0x44, 0x6700},
      {"Alt+F1", F1, 0, kAlt, 0x3B, 0x6800},
      {"F11", F11, 0, {}, 0x57, 0x8500},
      {"F12", F12, 0, {}, 0x58, 0x8600},
      {"Shift+F12", F12, 0, kShift, 0x58, 0x8800},
      {"Alt+F11", F11, 0, kAlt, 0x57, 0x8B00},
      // The cursor block.
      {"Up", UP, 0, {}, 0x48, 0x4800},
      {"Down", DOWN, 0, {}, 0x50, 0x5000},
      {"Left", LEFT, 0, {}, 0x4B, 0x4B00},
      {"Right", RIGHT, 0, {}, 0x4D, 0x4D00},
      {"Home", HOME, 0, {}, 0x47, 0x4700},
      {"End", END, 0, {}, 0x4F, 0x4F00},
      {"PgUp", PGUP, 0, {}, 0x49, 0x4900},
      {"PgDn", PGDN, 0, {}, 0x51, 0x5100},
      {"Ins", INS, 0, {}, 0x52, 0x5200},
      {"Del", DEL, 0, {}, 0x53, 0x5300},
      {"Shift+Up", UP, 0, kShift, 0x48, 0x4800},
      {"Ctrl+Left", LEFT, 0, kCtrl, 0x4B, 0x7300},
      {"Ctrl+Home", HOME, 0, kCtrl, 0x47, 0x7700},
      {"Ctrl+PgDn", PGDN, 0, kCtrl, 0x51, 0x7600},
      {"Alt+Up", UP, 0, kAlt, 0x48, 0},
      // The keypad without NumLock: the main keys' codes; 5 gives nothing.
      {"KP8", KP8, 0, {}, 0x48, 0x4800},
      {"KP2", KP2, 0, {}, 0x50, 0x5000},
      {"KP4", KP4, 0, {}, 0x4B, 0x4B00},
      {"KP6", KP6, 0, {}, 0x4D, 0x4D00},
      {"KP7", KP7, 0, {}, 0x47, 0x4700},
      {"KP1", KP1, 0, {}, 0x4F, 0x4F00},
      {"KP9", KP9, 0, {}, 0x49, 0x4900},
      {"KP3", KP3, 0, {}, 0x51, 0x5100},
      {"KP0", KP0, 0, {}, 0x52, 0x5200},
      {"KP.", KP_DOT, 0, {}, 0x53, 0x5300},
      {"KP5", KP5, 0, {}, 0x4C, 0},
      {"Ctrl+KP4", KP4, 0, kCtrl, 0x4B, 0x7300},
      // With NumLock: digits, keypad scan codes; Shift turns NumLock over.
      {"Num KP7", KP7, 0, kNum, 0x47, 0x4737},
      {"Num KP0", KP0, 0, kNum, 0x52, 0x5230},
      {"Num KP5", KP5, 0, kNum, 0x4C, 0x4C35},
      {"Num KP.", KP_DOT, 0, kNum, 0x53, 0x532E},
      {"Num Shift KP8", KP8, 0, kNumShift, 0x48, 0x4800},
      {"Shift KP8", KP8, 0, kShift, 0x48, 0x4838},
      // The keypad's other keys, whatever NumLock says.
      {"KP Enter", KP_ENTER, 0, {}, 0x1C, 0x1C0D},
      {"Num KP Enter", KP_ENTER, 0, kNum, 0x1C, 0x1C0D},
      {"KP /", KP_SLASH, 0, {}, 0x35, 0x352F},
      {"KP *", KP_STAR, 0, kNum, 0x37, 0x372A},
      {"KP -", KP_MINUS, 0, {}, 0x4A, 0x4A2D},
      {"KP +", KP_PLUS, 0, {}, 0x4E, 0x4E2B},
  };
  for (const auto& c : cases) {
    const auto k = key(c.usage, c.ch, c.mods);
    ASSERT_TRUE(k.has_value()) << c.what;
    EXPECT_EQ(k->scan, c.scan) << c.what;
    EXPECT_EQ(k->bios, c.bios) << c.what << std::hex << " gave 0x" << k->bios;
  }
}

TEST(HostKeys, ModifiersAndKeysAPcLacksGiveNothing) {
  EXPECT_FALSE(key(LSHIFT, 0));
  EXPECT_FALSE(key(57, 0));   // Caps Lock
  EXPECT_FALSE(key(70, 0));   // Print Screen
  EXPECT_FALSE(key(128, 0));  // volume up
  EXPECT_FALSE(key(0, 0));
}

// Every key of the recorder's names is reachable from a host keyboard with
// the same codes.
TEST(HostKeys, AgreeWithTheNamedKeys) {
  const struct {
    const char* name;
    int usage;
    char32_t ch;
    Mods mods;
  } cases[] = {
      {"ESC", ESC, 0, {}},   {"ENTER", ENTER, 0, {}},   {"TAB", TAB, 0, {}},    {"SHIFT+TAB", TAB, 0, kShift},
      {"BKSP", BKSP, 0, {}}, {"SPACE", SPACE, ' ', {}}, {"F10", F10, 0, {}},    {"F12", F12, 0, {}},
      {"UP", UP, 0, {}},     {"DOWN", KP2, 0, {}},      {"HOME", HOME, 0, {}},  {"DEL", KP_DOT, 0, {}},
      {"a", A, 'a', {}},     {"Z", Z, 'z', kShift},     {"!", N1, '1', kShift}, {",", 54, ',', {}},
  };
  for (const auto& c : cases) {
    const auto want = pc::key_by_name(c.name);
    const auto got = key(c.usage, c.ch, c.mods);
    ASSERT_TRUE(want && got) << c.name;
    EXPECT_EQ(got->scan, want->scan) << c.name;
    EXPECT_EQ(got->bios, want->bios) << c.name;
  }
}

// Holding ESC through the end of the show: the host repeats it, the PC sees
// one make and one break, so the next screen waits for a fresh press.
TEST(HostKeys, HostRepeatsNeverReachTheProgram) {
  pc::KeyRepeatFilter f;
  const struct {
    int usage;
    bool down, repeat, passes;
  } steps[] = {
      {ESC, true, false, true},                                 // ESC goes down: the show ends
      {ESC, true, true, false},                                 // the host's repeats while it is held
      {ESC, true, true, false},     {ESC, true, false, false},  // a repeat some hosts send unflagged
      {A, true, false, true},                                   // another key meanwhile is its own press
      {A, false, false, true},      {ESC, false, false, true},  // the one break
      {ESC, false, false, false},                               // a stray second release
      {ESC, true, false, true},                                 // a fresh press
      {SPACE, false, false, false},  // released, never seen going down (focus came mid-press)
  };
  int i = 0;
  for (const auto& s : steps) EXPECT_EQ(f.accept(s.usage, s.down, s.repeat), s.passes) << "step " << i++;
}

// ESC already held when the window opens: the host's first report of it looks
// like a fresh press, but a PC keyboard would have sent that make code before
// the program ran. Nothing of it reaches the program until a fresh press.
TEST(HostKeys, AKeyDownBeforeTheWindowHadTheKeyboardIsNotAPress) {
  pc::KeyRepeatFilter f;
  f.down_before(ESC);
  const struct {
    int usage;
    bool down, repeat, passes;
  } steps[] = {
      {ESC, true, false, false},                              // the host's first report, unflagged
      {ESC, true, true, false},                               // its repeats
      {A, true, false, true},                                 // another key is its own press
      {A, false, false, true},   {ESC, false, false, false},  // its release: no break without a make
      {ESC, true, false, true},                               // a fresh press
      {ESC, false, false, true},
  };
  int i = 0;
  for (const auto& s : steps) EXPECT_EQ(f.accept(s.usage, s.down, s.repeat), s.passes) << "step " << i++;
  f.down_before(A);
  f.clear();  // the window lost the keyboard: what was down before no longer counts
  EXPECT_TRUE(f.accept(A, true, false));
}

}  // namespace host
