// Keys of a host keyboard as the PC gives them: a host-neutral description of
// one key going down (what any window system can say about it) and the PC key
// it stands for.
#pragma once

#include <optional>
#include <set>

#include "platform/input/keys.h"

namespace pc {

struct HostKey {
  int usage;    // USB HID keyboard usage id, the same numbers as SDL_Scancode
  char32_t ch;  // the key's unshifted layout character, 0 if none
  bool shift, ctrl, alt, caps, num;
};

// The scan code and the BIOS word a PC gives for the key with these modifiers,
// as the standard keyboard BIOS translates them (Ctrl+A = 1, Alt+letter = 0 and
// the letter's scan code, the keypad by NumLock, Shift turning NumLock over).
// A bios of 0: the keyboard reports the key but the BIOS queues nothing (Alt
// with a cursor key, keypad 5 without NumLock). None for keys a PC keyboard
// has no code for here (modifiers alone, system keys, media keys).
std::optional<pc::KeyCode> pc_key_for(const HostKey&);

// Lets through what a PC keyboard sends: one make when a key goes down and one
// break when it comes up. The host's auto-repeat never reaches the program, so
// a key held through the end of one screen does not answer the next.
class KeyRepeatFilter {
 public:
  // True when the event goes to the program.
  bool accept(int usage, bool down, bool host_repeat);
  // The key has been down since before the window had the keyboard: a PC
  // sent its make code before the program could see it, so neither its
  // presses nor its release go to the program.
  void down_before(int usage) { before_.insert(usage); }
  void clear() {
    held_.clear();
    before_.clear();
  }

 private:
  std::set<int> held_, before_;
};

}  // namespace pc
