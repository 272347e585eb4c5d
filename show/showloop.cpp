// The show loop. The keyboard's interrupt line is masked for the show, so keys
// reach only the controller's latch, which is tested once per pass.
#include "show/showloop.h"

#include "ansi/ansi.h"
#include "platform/pc/pc.h"
#include "show/face.h"
#include "show/payload.h"
#include "show/scroller.h"
#include "show/vga.h"

namespace show {

void doloader() {
  pc::randomize();
  lintxt = 1;
  curlin = 1;
  curlet = 1;
  status = kPrepareLetter;
  pc::port_out(0x21, kShowIrqMask);
  for (;;) {
    switch (status) {
      case kPrepareLetter: prepare_let(); break;
      case kLetterFlies:
      case kLastLetterFlies: aff_lettre(); break;
      case kPagePause:
        ++cont;
        rasta();
        if (cont == kPagePauseEnd) status = kBlinkAndWipe;
        break;
      case kBlinkAndWipe:
        affyeux(2);
        affyeux(3);
        efface_let();
        affyeux(2);
        affyeux(1);
        break;
      default: break;
    }
    if (pc::port_in(0x60) == kEscPressCode) break;
  }
  pc::port_out(0x21, 0);
  fadeout();
  VideoMode(pc::kModeText25);
  pc::goto_xy(1, 23);
  if (pp != nullptr) {
    pc::free_mem(reinterpret_cast<uint8_t*>(pp));
    pp = nullptr;
  }
  ansi::aff_final();
}

}  // namespace show
