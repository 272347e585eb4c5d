// The letter-morph scroller and the text wipe.
//
// A character outside 32..94 has no cell in the font sheet and is taken for a
// space. The wipe restores the text band only while the picture copy exists.
#include "show/scroller.h"

#include <algorithm>
#include <cstring>

#include "platform/pc/pc.h"
#include "show/data.h"
#include "show/fnt2.h"
#include "show/payload.h"
#include "show/vga.h"

namespace show {

amas am;
uint16_t status = 0;
bool SPAC = false;
uint16_t lintxt = 0;
uint16_t curlin = 0;
uint16_t curlet = 0;
uint16_t cont = 0;

void reset_scenes() {
  std::memset(&am, 0, sizeof am);
  status = 0;
  SPAC = false;
  lintxt = curlin = curlet = 0;
  cont = 0;
}

namespace {
// A start offset of pattern p; the column draw comes before the row draw.
uint16_t start_offset(uint32_t p) {
  switch (p) {
    case 0: {
      const uint32_t x = pc::random(160);
      return static_cast<uint16_t>(x + 320 * pc::random(100));
    }
    case 1: return static_cast<uint16_t>(pc::random(64000));
    case 2: {
      const uint32_t x = pc::random(160);
      return static_cast<uint16_t>(x + 320 * pc::random(100) + 159);
    }
    case 3: {
      const uint32_t x = pc::random(160);
      return static_cast<uint16_t>(x + 320 * (pc::random(100) + 99));
    }
    default: {
      const uint32_t x = pc::random(160);
      return static_cast<uint16_t>(x + 320 * (pc::random(100) + 99) + 159);
    }
  }
}
}  // namespace

void prepare_let() {
  const uint8_t c = texte[lintxt][curlet];
  if (c < 33 || c > 94) {
    SPAC = true;
  } else {
    SPAC = false;
    int i = 1;
    for (uint16_t y = 1; y <= lon; ++y)
      for (uint16_t x = 1; x <= lar; ++x, ++i) {
        am.destx[i] = static_cast<uint16_t>(destx_cells[curlet] + x);
        am.desty[i] = static_cast<uint8_t>(desty_base + y + (curlin == 2 ? kLowerRowDrop : 0));
      }
    const uint32_t p = pc::random(5);
    for (int nbleft = kGlyphPixels; nbleft >= 1; --nbleft) {
      am.posi[nbleft] = start_offset(p);
      am.bak[nbleft] = getpix(am.posi[nbleft]);
    }
    i = 1;
    for (uint16_t y = 1; y <= lon; ++y)
      for (uint16_t x = 1; x <= lar; ++x, ++i) am.lettre[i] = fnt2::font[posifnt[c - 32] + 320 * y + x];
  }
  status = kLetterFlies;
  ++curlet;
  if (curlet == 11) {
    curlet = 1;
    if (curlin == 1) {
      curlin = 2;
    } else {
      curlin = 1;
      cont = 1;
      status = kLastLetterFlies;
    }
    ++lintxt;
    if (lintxt == nbline + 1) lintxt = curlin = curlet = 1;
  }
}

// The move loop below is one the compiler does many pixels at a time, as
// GCC does at -O2 only when told its cost may be weighed (clang does anyway).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")
#endif
void aff_lettre() {
  if (SPAC) {
    status = status == kLastLetterFlies ? kPagePause : kPrepareLetter;
    SPAC = false;
    return;
  }
  // Eight steps of one row up or down and one column left or right, each
  // while the pixel is not yet in its destination row or column, are one
  // move of up to eight rows and eight columns: a step's row test sees only
  // the row and its column test only the column, a column step never
  // crosses into the next row (the destination column lies in the row), and
  // no step leaves 0..65535 (the destination lies on the screen), so each
  // of the two moves stops where the steps would. A pixel at its
  // destination's offset is in its place: its move is none. The loop has no
  // branch.
  uint16_t oldp[kGlyphPixels + 1];
  unsigned moved = 0;
  for (int i = 1; i <= kGlyphPixels; ++i) {
    const int p = am.posi[i];
    const int row = p / 320;
    const int column = p - row * 320;
    const int rows = std::clamp(am.desty[i] - row, -kStepsPerCall, kStepsPerCall);
    const int columns = std::clamp(am.destx[i] - column, -kStepsPerCall, kStepsPerCall);
    const uint16_t to = static_cast<uint16_t>(p + 320 * rows + columns);
    oldp[i] = static_cast<uint16_t>(p);
    am.posi[i] = to;
    moved |= static_cast<unsigned>(to ^ p);
  }
  if (moved == 0) status = status == kLastLetterFlies ? kPagePause : kPrepareLetter;
  rasta();
  // The letter's pixels give back what they covered (a pixel at offset 0 is
  // taken for one with nothing to give back), each takes what lies under its
  // new place, and is drawn there.
  uint8_t* const screen = pc::vga_memory();
  for (int i = 1; i <= kGlyphPixels; ++i)
    if (am.lettre[i] != 0 && oldp[i] != 0) screen[oldp[i]] = am.bak[i];
  for (int i = 1; i <= kGlyphPixels; ++i) am.bak[i] = screen[am.posi[i]];
  for (int i = 1; i <= kGlyphPixels; ++i)
    if (am.lettre[i] != 0) screen[am.posi[i]] = am.lettre[i];
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

void efface_let() {
  for (uint16_t p = 1; p <= 63; ++p) {
    rasta();
    hired(p);
  }
  rasta();
  if (pp != nullptr)
    for (uint16_t row = kBandTop; row <= kBandBottom; ++row)
      for (uint16_t column = 0; column <= 319; ++column) {
        const uint16_t ou = static_cast<uint16_t>(row * 320 + column);
        putpix(ou, (*pp)[ou]);
      }
  for (int p = 64; p >= 0; --p) {
    rasta();
    hired(static_cast<uint16_t>(p));
  }
  status = kPrepareLetter;
}

}  // namespace show
