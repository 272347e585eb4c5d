// The setup form: the start screen, then the sound device and the processor
// class chosen from fixed texts. The texts are compared exactly by the
// program body, blanks included: the leading blanks centre them in the field.
#include "ansi/ansi.h"
#include "inout/inout.h"

namespace inout {

namespace {
constexpr const char* kDevices[] = {"  Sound Blaster", "Sound Blaster Pro", "     Speaker", "      Adlib",
                                    "  Covox (LPT1)"};
constexpr const char* kProcessors[] = {" 286 ", "386sx", "386dx", "486dx"};

template <size_t N>
void set_choice_field(un_cham& fld, const char* value, uint8_t x, uint8_t y, int16_t lon,
                      const char* const (&choices)[N]) {
  fld.champ = value;
  fld.x = x;
  fld.y = y;
  fld.lon = lon;
  fld.typ = kFieldChoice;
  fld.aide = "";
  fld.nbmulti = static_cast<uint8_t>(N);
  for (size_t i = 0; i < N; ++i) fld.multi[i + 1] = choices[i];
}
}  // namespace

void askquest() {
  pc::clear_screen();
  ansi::aff_debut();
  nbuc = 2;
  set_choice_field(uc[1], "", 33, 16, 17, kDevices);
  set_choice_field(uc[2], " 286 ", 38, 19, 5, kProcessors);
  if (!edi_champs(xBLACK, xhWHITE, xBLUE, xhYELLOW)) {
    pc::clear_screen();
    pc::halt(0);
  }
  pc::clear_screen();
}

}  // namespace inout
