// The music kit's globals that the program sets before a module run: the
// output device id and the mixing rate.
#pragma once

#include <cstdint>

#include "platform/pstring.h"

namespace kit {

extern bool Debug;               // on-screen diagnostics; the program turns them off
extern pc::pstr<20> DevID;       // output device id, "Speaker" until chosen
extern uint16_t ShellHz;         // mixing rate chosen at start-up
extern uint16_t DesiredHz;       // mixing rate asked of the kit

// The kit's start-up state.
void reset_kit();

}  // namespace kit
