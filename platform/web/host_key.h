// The host-neutral key description and its PC key, as the window backend
// uses them. Until the shared table is in the tree, the page carries an
// interim declaration and translation of its own (host_keys_interim.cpp).
#pragma once

#if __has_include("platform/host_keys.h")
#include "platform/host_keys.h"
#else
#include <optional>

#include "platform/keys.h"

namespace pc {

struct HostKey {
  int usage;    // USB HID keyboard usage id, the same numbers as SDL_Scancode
  char32_t ch;  // the key's unshifted layout character, 0 if none
  bool shift, ctrl, alt, caps, num;
};

std::optional<pc::KeyCode> pc_key_for(const HostKey&);

}  // namespace pc
#endif
