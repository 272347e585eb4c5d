// INOUT: direct output into the colour text screen, key reading with extended
// key codes, a small form editor (text, number, yes/no and choice fields) and
// the setup form the loader starts with.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/pc.h"
#include "platform/pc/pstring.h"

namespace inout {

// ---- colours -----------------------------------------------------------------

constexpr uint8_t xBLACK = 0;
constexpr uint8_t xBLUE = 1;
constexpr uint8_t xGREEN = 2;
constexpr uint8_t xCYAN = 3;
constexpr uint8_t xRED = 4;
constexpr uint8_t xMAGENTA = 5;
constexpr uint8_t xYELLOW = 6;  // brown
constexpr uint8_t xWHITE = 7;   // light grey
constexpr uint8_t xhBLACK = 8;  // dark grey
constexpr uint8_t xhBLUE = 9;
constexpr uint8_t xhGREEN = 10;
constexpr uint8_t xhCYAN = 11;
constexpr uint8_t xhRED = 12;
constexpr uint8_t xhMAGENTA = 13;
constexpr uint8_t xhYELLOW = 14;
constexpr uint8_t xhWHITE = 15;

// ---- extended key codes: a character's code, or 256 + the scan code -----------

constexpr int16_t tTAB = 9;
constexpr int16_t tSHIFT_TAB = 256 + 15;
constexpr int16_t tF10 = 256 + 68;
constexpr int16_t tHOME = 256 + 71;
constexpr int16_t tHAUT = 256 + 72;
constexpr int16_t tPGUP = 256 + 73;
constexpr int16_t tGAUCHE = 256 + 75;
constexpr int16_t tDROITE = 256 + 77;
constexpr int16_t tEND = 256 + 79;
constexpr int16_t tBAS = 256 + 80;
constexpr int16_t tPGDOWN = 256 + 81;
constexpr int16_t tINSERT = 256 + 82;
constexpr int16_t tDELETE = 256 + 83;

constexpr bool SAV = true;
constexpr bool REST = false;

constexpr int ucnbmax = 5;   // fields in a form
constexpr int multimax = 2;  // choices of a yes/no field

// ---- the text screen -----------------------------------------------------------

// Segment of the colour text buffer.
constexpr uint16_t VGAadr = 47104;  // 0xB800

// The 80 x 25 colour text buffer at VGAadr:0000, 4000 bytes: character, then
// attribute, cell after cell, row by row. Indexing reaches the buffer of the
// machine the program runs on.
struct ScreenType {
  static constexpr int size = 4000;
  uint8_t& operator[](int i) const { return pc::text_memory()[i]; }
};
inline constexpr ScreenType Screen{};

// ---- the form ------------------------------------------------------------------

// Values of `typ`, the kind of a field.
constexpr uint8_t kFieldText = 0, kFieldNumber = 1, kFieldYesNo = 2, kFieldChoice = 3;

struct un_cham {
  pc::pstr<20> champ;        // the value as text
  int16_t lon = 0;           // width in cells
  uint8_t typ = kFieldText;  // one of the kinds above
  uint8_t x = 0, y = 0;
  int32_t min = 0, max = 0;            // range of a number field
  pc::pstr<1> aide;                    // help mark, never read by the editor
  std::array<pc::pstr<20>, 16> multi;  // choices 1..15; 0 unused
  uint8_t nbmulti = 0;
};

extern std::array<un_cham, ucnbmax + 1> uc;  // fields 1..ucnbmax; 0 unused
extern int16_t nbuc;                         // fields in use
extern int16_t curch;                        // the field being edited
extern bool upcha;                           // typed letters a..z become capitals

// Back to the unit's start-up state: an empty form, upcha false.
void reset_unit();

// ---- text screen primitives ------------------------------------------------------

// Writes st at column x, row y (1-based) and pads with blanks to lon cells;
// a longer text is written whole. Cells past the 4000-byte buffer are dropped.
void strout2(int16_t x, int16_t y, int16_t b, int16_t f, int16_t lon, pc::STRING st);
// Rewrites row y with st centred, the whole row in background b. The text is
// a string[80]: a longer one is cut to its first 80 characters.
void stcenter(int16_t y, int16_t b, int16_t f, pc::pstr<80> st);
// ii spaces (none for ii <= 0).
pc::STRING addspace(int16_t ii);
// Cursor shape: first and last scan line.
void scur(uint8_t TOP, uint8_t bot);
// One key: its character code, or 256 + scan code for an extended key.
int16_t readcc();
pc::STRING IntToStr(int32_t I);
// Whole-text conversion: decimal or $hex after leading blanks and a sign; 0
// for anything else or out of the 32-bit range.
int32_t Strtoint(pc::STRING s);

// ---- field editor ----------------------------------------------------------------

// Edits st in a lon-cell buffer at (x, y) (1..80 cells); returns tHAUT, tBAS,
// tF10 or 27, or tDELETE when Delete is pressed past the field's end (then
// nothing is stored). st is edited where it lives: a field's own champ, or
// any short string.
int16_t getstspec(int16_t x, int16_t y, int16_t b, int16_t f, int16_t lon, pc::STRING& st, uint8_t typ);
int16_t getstspec(int16_t x, int16_t y, int16_t b, int16_t f, int16_t lon, pc::pstr<20>& st, uint8_t typ);
// Steps through the choices of uc[curch]; returns tHAUT, tBAS, tF10 or 27.
// The choice on show is stored in st at once; row 23 is blanked on leaving.
int16_t getmulti(int16_t x, int16_t y, int16_t b, int16_t f, int16_t lon, pc::STRING& st);
int16_t getmulti(int16_t x, int16_t y, int16_t b, int16_t f, int16_t lon, pc::pstr<20>& st);
// Draws every field's stored value.
void aff_champs(uint8_t b, uint8_t f);
// Runs the form uc[1..nbuc]: true when it ended with F10, false with ESC.
bool edi_champs(uint8_t b1, uint8_t f1, uint8_t b2, uint8_t f2);

// ---- setup form ---------------------------------------------------------------------

// Start screen and the device / processor form; ESC ends the program (exit
// code 0), F10 returns with the texts in uc[1].champ and uc[2].champ.
void askquest();

}  // namespace inout
