// Keys of the page: a DOM KeyboardEvent (its physical `code`, its layout
// `key`, the modifier state) described as a host key, by USB HID usage id.
#pragma once

#include <optional>
#include <string_view>

#include "platform/input/host_keys.h"

namespace pc {

struct DomModifiers {
  bool shift = false, ctrl = false, alt = false, caps = false, num = false;
};

// The USB HID usage of a KeyboardEvent.code ("KeyA" -> 4, "F10" -> 67); none
// for codes a PC keyboard has no key for.
std::optional<int> hid_usage_for_dom_code(std::string_view code);

// The host key of one event. `key` is the event's key attribute (UTF-8): a
// single character gives the key's unshifted layout character; with Shift
// held, a letter is taken in lower case and anything else by the US
// character of the key's position.
std::optional<HostKey> host_key_for_dom(std::string_view code, std::string_view key, const DomModifiers& mods);

}  // namespace pc
