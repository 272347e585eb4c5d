// The keyboard BIOS: its interrupt handler, which takes each key from the
// controller into the port-0x60 latch and the key queue, and the key read
// and key-waiting services (interrupt 0x16).
#include "platform/pc/pc.h"
#include "platform/pc/pc_parts.h"

namespace pc {

void key_event(Machine& m, const KeyEvent& e) {
  m.port60 = e.make ? e.scan : static_cast<uint8_t>(e.scan | 0x80);
  const bool masked = (m.irq_mask & 0x02) != 0;
  if (e.make && e.bios != 0 && !masked) m.bios_queue.push_back(e.bios);
  if (m.trace) {
    std::string line = "key " + hex(m.port60, 2) + (e.make ? " down" : " up");
    if (e.make && e.bios != 0) line += masked ? " masked" : " bios " + hex(e.bios, 4);
    m.trace(line);
  }
}

uint8_t read_key() {
  Machine& m = machine();
  if (m.pending_scan >= 0) {
    const auto scan = static_cast<uint8_t>(m.pending_scan);
    m.pending_scan = -1;
    return scan;
  }
  backend().poll_input();
  while (m.bios_queue.empty()) backend().await_input();
  const uint16_t word = m.bios_queue.front();
  m.bios_queue.pop_front();
  const auto ch = static_cast<uint8_t>(word & 0xFF);
  if (ch == 0) m.pending_scan = word >> 8;
  return ch;
}

bool key_pressed() {
  Machine& m = machine();
  backend().poll_input();
  return m.pending_scan >= 0 || !m.bios_queue.empty();
}

}  // namespace pc
