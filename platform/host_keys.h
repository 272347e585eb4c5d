// Keys of a host keyboard as the PC gives them: a host-neutral description of
// one key going down (what any window system can say about it) and the PC key
// it stands for.
#pragma once

#include <optional>

#include "platform/keys.h"

namespace pc {

struct HostKey {
  int usage;    // USB HID keyboard usage id, the same numbers as SDL_Scancode
  char32_t ch;  // the key's unshifted layout character, 0 if none
  bool shift, ctrl, alt, caps, num;
};

// The scan code and BIOS word a PC gives for the key with these modifiers;
// none for keys the PC's keyboard BIOS ignores (modifiers alone, Alt with a key
// it has no code for, keys a PC keyboard lacks).
std::optional<pc::KeyCode> pc_key_for(const HostKey&);

}  // namespace pc
