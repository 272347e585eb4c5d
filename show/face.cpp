// The talking face. Frame numbers outside 1..3 draw nothing and take no time.
#include "show/face.h"

#include "platform/pc/pc.h"
#include "show/data.h"
#include "show/fnt2.h"
#include "show/vga.h"

namespace show {

// Copies one eye frame from the sheet to its fixed place on the screen, after rasta and before the
// pause; posieyes gives the frame's first column, its rows start at sheet row 0.
void affyeux(int16_t bb) {
  if (bb < 1 || bb > 3) return;
  const uint16_t first = posieyes[bb];
  rasta();
  for (uint16_t row = 0; row < kEyesHeight; ++row)
    for (uint16_t col = first; col < first + kEyesWidth; ++col)
      putpix(static_cast<uint16_t>((kEyesTop + row) * 320 + kEyesLeft + (col - first)), fnt2::frame[row * 320 + col]);
  pc::delay_ms(150);
}

void affbouche(int16_t bb) {
  if (bb < 1 || bb > 3) return;
  // posimouth holds a whole sheet offset; taking off the 21 rows (6720) leaves the column, so 6760
  // would give 40.
  const uint16_t first = static_cast<uint16_t>(posimouth[bb] - kMouthSheetRow * 320);
  rasta();
  for (uint16_t row = kMouthSheetRow; row < kMouthSheetRow + kMouthHeight; ++row)
    for (uint16_t col = first; col < first + kMouthWidth; ++col)
      putpix(static_cast<uint16_t>((row + kMouthTop - kMouthSheetRow) * 320 + kMouthLeft + (col - first)),
             fnt2::frame[row * 320 + col]);
  pc::delay_ms(100);
}

void parle() {
  // 52 random frames and the closing one pause 5.3 seconds in all, besides the retrace waits.
  for (int n = 1; n <= kSpeechFrames; ++n) affbouche(static_cast<int16_t>(pc::random(3) + 1));
  affbouche(1);
}

}  // namespace show
