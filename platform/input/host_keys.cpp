// Host keys to PC keys: the US PC keyboard and the standard BIOS translation.
#include "platform/input/host_keys.h"

namespace pc {

namespace {

// USB HID usage ids of the keys handled by position.
// clang-format off
enum Usage : int {
  kA = 4, kZ = 29, k1 = 30, k0 = 39, kEnter = 40, kEscape = 41, kBackspace = 42, kTab = 43, kSpace = 44,
  kSlash = 56, kF1 = 58, kF12 = 69, kInsert = 73, kUp = 82, kKpSlash = 84, kKpPeriod = 99, kNonUsBackslash = 100,
};
// clang-format on

constexpr KeyCode code(uint8_t scan, uint16_t bios) { return KeyCode{scan, bios}; }
constexpr KeyCode scan_only(uint8_t scan) { return KeyCode{scan, 0}; }

// The US character of each main key from '-' (45) to '/' (56), for layouts
// whose characters a US PC does not have.
constexpr char kUsPunctuation[] = "-=[]\\\\;'`,./";

char us_char(int usage) {
  if (usage >= kA && usage <= kZ) return static_cast<char>('a' + usage - kA);
  if (usage >= k1 && usage < k0) return static_cast<char>('1' + usage - k1);
  if (usage == k0) return '0';
  if (usage >= 45 && usage <= kSlash) return kUsPunctuation[usage - 45];
  if (usage == kNonUsBackslash) return '\\';
  return 0;
}

// The cursor block, in usage order Insert..Up: scan code, and the word with
// Ctrl (0 where only the enhanced BIOS call has one).
struct CursorKey {
  uint8_t scan;
  uint16_t ctrl;
};
constexpr CursorKey kCursor[] = {
    {0x52, 0},      {0x47, 0x7700}, {0x49, 0x8400}, {0x53, 0}, {0x4F, 0x7500},
    {0x51, 0x7600}, {0x4D, 0x7400}, {0x4B, 0x7300}, {0x50, 0}, {0x48, 0},
};

KeyCode cursor_key(const CursorKey& k, const HostKey& h) {
  if (h.alt) return scan_only(k.scan);
  if (h.ctrl) return code(k.scan, k.ctrl);
  return code(k.scan, static_cast<uint16_t>(k.scan << 8));
}

KeyCode function_key(int n, const HostKey& h) {  // n = 0 for F1
  if (n >= 10) {
    const auto scan = static_cast<uint8_t>(0x57 + n - 10);
    const int base = h.alt ? 0x8B : h.ctrl ? 0x89 : h.shift ? 0x87 : 0x85;
    return code(scan, static_cast<uint16_t>((base + n - 10) << 8));
  }
  const auto scan = static_cast<uint8_t>(0x3B + n);
  const int base = h.alt ? 0x68 : h.ctrl ? 0x5E : h.shift ? 0x54 : 0x3B;
  return code(scan, static_cast<uint16_t>((base + n) << 8));
}

// Keypad 1..9, 0 and '.', in usage order: the cursor key each stands for
// without NumLock (-1: keypad 5, none) and the character with it.
constexpr int kKeypadCursor[] = {4, 8, 5, 7, -1, 6, 1, 9, 2, 0, 3};
constexpr char kKeypadChar[] = "1234567890.";
constexpr uint8_t kKeypadScan[] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52, 0x53};

std::optional<KeyCode> keypad_key(const HostKey& h) {
  switch (h.usage) {
    case kKpSlash: return h.alt || h.ctrl ? scan_only(0x35) : code(0x35, 0x352F);
    case 85: return h.alt || h.ctrl ? scan_only(0x37) : code(0x37, 0x372A);
    case 86: return h.alt || h.ctrl ? scan_only(0x4A) : code(0x4A, 0x4A2D);
    case 87: return h.alt || h.ctrl ? scan_only(0x4E) : code(0x4E, 0x4E2B);
    case 88: return h.alt ? scan_only(0x1C) : code(0x1C, h.ctrl ? 0x1C0A : 0x1C0D);
    default: break;
  }
  const int i = h.usage - 89;
  const uint8_t scan = kKeypadScan[i];
  if (h.alt) return scan_only(scan);  // Alt with keypad digits types a code: not modelled
  if (h.num != h.shift && !h.ctrl) return code(scan, static_cast<uint16_t>(scan << 8 | kKeypadChar[i]));
  if (kKeypadCursor[i] < 0) return scan_only(scan);
  return cursor_key(kCursor[kKeypadCursor[i]], h);
}

// Ctrl with a key that is not a letter: the control codes a PC has.
uint16_t ctrl_word(uint8_t scan, char c) {
  switch (c) {
    case '[': return 0x1A1B;
    case ']': return 0x1B1D;
    case '\\': return static_cast<uint16_t>(scan << 8 | 0x1C);
    case '-': return 0x0C1F;
    case '6': return 0x071E;
    case '2': return 0x0300;
    default: return 0;
  }
}

// Alt with a key that is not a letter: the top row has codes of its own.
uint16_t alt_word(char c) {
  if (c >= '1' && c <= '9') return static_cast<uint16_t>((0x78 + c - '1') << 8);
  if (c == '0') return 0x8100;
  if (c == '-') return 0x8200;
  if (c == '=') return 0x8300;
  return 0;
}

std::optional<KeyCode> main_key(const HostKey& h) {
  switch (h.usage) {
    case kEscape: return h.alt ? scan_only(0x01) : code(0x01, 0x011B);
    case kEnter: return h.alt ? scan_only(0x1C) : code(0x1C, h.ctrl ? 0x1C0A : 0x1C0D);
    case kBackspace: return h.alt ? scan_only(0x0E) : code(0x0E, h.ctrl ? 0x0E7F : 0x0E08);
    case kTab: return h.alt || h.ctrl ? scan_only(0x0F) : code(0x0F, h.shift ? 0x0F00 : 0x0F09);
    case kSpace: return code(0x39, 0x3920);
    default: break;
  }
  // Printable keys go by the layout's character where a US PC has it, else by
  // the key's place on the keyboard.
  char c = h.ch >= 33 && h.ch <= 126 ? static_cast<char>(h.ch) : us_char(h.usage);
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (c == 0) return std::nullopt;
  const bool letter = c >= 'a' && c <= 'z';
  const std::optional<KeyCode> plain = key_for_char(c);
  if (!plain) return std::nullopt;
  const uint8_t scan = plain->scan;
  if (h.alt) return code(scan, letter ? static_cast<uint16_t>(scan << 8) : alt_word(c));
  if (h.ctrl) return code(scan, letter ? static_cast<uint16_t>(scan << 8 | (c - 'a' + 1)) : ctrl_word(scan, c));
  if (letter) {
    if (h.shift != h.caps) c = static_cast<char>(c - 'a' + 'A');
  } else if (h.shift) {
    c = shifted_char(c);
  }
  return key_for_char(c);
}

}  // namespace

std::optional<KeyCode> pc_key_for(const HostKey& h) {
  if (h.usage >= kKpSlash && h.usage <= kKpPeriod) return keypad_key(h);
  if (h.usage >= kF1 && h.usage <= kF12) return function_key(h.usage - kF1, h);
  if (h.usage >= kInsert && h.usage <= kUp) return cursor_key(kCursor[h.usage - kInsert], h);
  return main_key(h);
}

bool KeyRepeatFilter::accept(int usage, bool down, bool host_repeat) {
  if (before_.count(usage) != 0) {
    if (!down) before_.erase(usage);
    return false;
  }
  if (!down) return held_.erase(usage) > 0;
  if (host_repeat) return false;
  return held_.insert(usage).second;
}

}  // namespace pc
