// The letter-morph scroller: each letter's 570 pixels fly from scattered
// start positions into one of ten cells of one of two text rows, eight steps a
// display frame; the text wipe clears the text band under a red-out. The show
// loop calls these according to `status`; they talk only through globals.
#pragma once

#include <cstdint>

namespace show {

constexpr int lar = 30;                  // glyph width
constexpr int lon = 19;                  // glyph height
constexpr int kGlyphPixels = lar * lon;  // 570
constexpr uint8_t desty_base = 157;      // `desty`: row base of the upper text row
constexpr uint8_t kLowerRowDrop = 22;    // further rows for the lower text row
constexpr int kStepsPerCall = 8;
constexpr int kBandTop = 140;  // the text band the wipe restores: rows 140..199
constexpr int kBandBottom = 199;

// The one letter in flight; arrays counted from 1 (element 0 unused).
struct amas {
  uint16_t destx[kGlyphPixels + 1];
  uint8_t desty[kGlyphPixels + 1];
  uint16_t posi[kGlyphPixels + 1];
  uint8_t lettre[kGlyphPixels + 1];
  uint8_t bak[kGlyphPixels + 1];
};
extern amas am;

// Values of `status`, the show state.
constexpr uint16_t kPrepareLetter = 1;    // the next letter is prepared
constexpr uint16_t kLetterFlies = 2;      // a letter is in flight
constexpr uint16_t kLastLetterFlies = 3;  // the page's last letter is in flight
constexpr uint16_t kPagePause = 4;        // the page stands
constexpr uint16_t kBlinkAndWipe = 5;     // the eyes blink and the text is wiped
extern uint16_t status;
extern bool SPAC;        // the letter just prepared is a space
extern uint16_t lintxt;  // entry of texte being written, 1..44
extern uint16_t curlin;  // text row, 1 upper, 2 lower
extern uint16_t curlet;  // letter cell and character place, 1..10
extern uint16_t cont;    // page-pause frame counter

void prepare_let();
void aff_lettre();
void efface_let();

// Puts the letter record and every state word back to their start-up zeros.
void reset_scenes();

}  // namespace show
