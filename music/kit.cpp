#include "music/kit.h"

namespace kit {

bool Debug = true;
pc::pstr<20> DevID = "Speaker";
uint16_t ShellHz = 12000;
uint16_t DesiredHz = 16000;

void reset_kit() {
  Debug = true;
  DevID = "Speaker";
  ShellHz = 12000;
  DesiredHz = 16000;
}

}  // namespace kit
