// The I/O ports the DAC's two inline in pc.h leave: the VGA's input status
// register (0x3DA, bit 3 the vertical retrace), the first interrupt
// controller's mask (0x21) and the keyboard controller's data (0x60).
#include "platform/pc/pc.h"
#include "platform/pc/pc_parts.h"

namespace pc {

int64_t next_retrace_edge(int64_t t_ns) {
  if (t_ns < 0) return 0;
  const int64_t frame_start = t_ns - t_ns % kFrameNs;
  return t_ns - frame_start < kRetracePulseNs ? frame_start + kRetracePulseNs : frame_start + kFrameNs;
}

void port_out_other(uint16_t port, uint8_t value) {
  Machine& m = machine();
  switch (port) {
    case 0x21:
      m.irq_mask = value;
      trace("irqmask " + hex(value, 2));
      break;
    default: break;
  }
}

uint8_t port_in(uint16_t port) {
  Machine& m = machine();
  switch (port) {
    case 0x3DA: {
      // A program polls this bit in a loop; reading the same value again
      // (as the backend judges it) means it is waiting for the next change,
      // so let time pass up to it. Woken late, the read still sees the change
      // it waited for, as a poll at the edge would have.
      const int64_t t = backend().now_ns();
      bool bit = in_retrace(t);
      if (bit == m.last_status_bit && backend().status_unchanged_waits(m.last_status_ns, t)) {
        backend().advance_to(next_retrace_edge(t));
        bit = !bit;
      }
      m.last_status_bit = bit;
      m.last_status_ns = backend().now_ns();
      return bit ? 0x08 : 0x00;
    }
    case 0x60: backend().poll_input(); return m.port60;
    case 0x21: return m.irq_mask;
    default: return 0xFF;
  }
}

}  // namespace pc
