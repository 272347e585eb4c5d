#include "assets/sound/c669_format.h"

#include <stdexcept>

namespace sound {
namespace {

void put_le32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void fail(const std::string& what) { throw std::invalid_argument(what); }

// The three bytes of a cell: nnnnnnss ssssvvvv ccccpppp. 0xFE in the first
// byte is a volume change alone, 0xFF no note and no volume; 0xFF in the third
// byte is no effect.
void put_event(std::vector<uint8_t>& out, const C669Event& e) {
  if (e.note >= 0) {
    if (e.note > 63 || e.sample < 0 || e.sample > 63) fail("669 note or sample out of range");
    int vol = e.volume < 0 ? 15 : e.volume;
    if (vol > 15) fail("669 volume out of range");
    out.push_back(uint8_t((e.note << 2) | (e.sample >> 4)));
    out.push_back(uint8_t(((e.sample & 0x0F) << 4) | vol));
  } else if (e.volume >= 0) {
    if (e.volume > 15) fail("669 volume out of range");
    out.push_back(0xFE);
    out.push_back(uint8_t(e.volume));
  } else {
    out.push_back(0xFF);
    out.push_back(0x00);
  }
  if (e.command < 0) {
    out.push_back(0xFF);
  } else {
    if (e.command > 15 || e.param < 0 || e.param > 15) fail("669 effect out of range");
    out.push_back(uint8_t((e.command << 4) | e.param));
  }
}

}  // namespace

std::vector<uint8_t> write_669(const C669Module& m) {
  if (m.message.size() > 108) fail("669 message longer than 108 characters");
  if (m.samples.size() > 64) fail("669 modules hold at most 64 samples");
  if (m.patterns.empty() || m.patterns.size() > 128) fail("669 modules hold 1..128 patterns");
  if (m.tempo.size() != m.patterns.size() || m.breaks.size() != m.patterns.size())
    fail("669 tempo and break lists need one entry per pattern");
  // The order list ends with 0xFF, so at most 127 entries fit.
  if (m.orders.empty() || m.orders.size() > 127) fail("669 order list needs 1..127 entries");
  if (m.loop_order >= m.orders.size()) fail("669 loop order beyond the order list");
  for (uint8_t o : m.orders)
    if (o >= m.patterns.size()) fail("669 order entry beyond the patterns");
  for (size_t i = 0; i < m.patterns.size(); ++i)
    if (m.tempo[i] < 1 || m.tempo[i] > 15 || m.breaks[i] > 63) fail("669 tempo must be 1..15 and break 0..63");

  std::vector<uint8_t> out;
  out.reserve(497);  // the header: id, message, counts, orders, tempos, breaks
  out.push_back('i');
  out.push_back('f');
  out.insert(out.end(), m.message.begin(), m.message.end());
  out.insert(out.end(), 108 - m.message.size(), ' ');
  out.push_back(uint8_t(m.samples.size()));
  out.push_back(uint8_t(m.patterns.size()));
  out.push_back(m.loop_order);
  for (size_t i = 0; i < 128; ++i) out.push_back(i < m.orders.size() ? m.orders[i] : 0xFF);
  // Entries past the last pattern repeat the last tempo and play whole
  // patterns: some readers check the tempo list against the order positions.
  for (size_t i = 0; i < 128; ++i) out.push_back(i < m.tempo.size() ? m.tempo[i] : m.tempo.back());
  for (size_t i = 0; i < 128; ++i) out.push_back(i < m.breaks.size() ? m.breaks[i] : 63);

  for (const C669Sample& s : m.samples) {
    if (s.name.size() > 12) fail("669 sample name longer than 12 characters");
    out.insert(out.end(), s.name.begin(), s.name.end());
    out.insert(out.end(), 13 - s.name.size(), 0);
    put_le32(out, uint32_t(s.data.size()));
    if (s.loops) {
      if (s.loop_start + 4 >= s.loop_end || s.loop_end > s.data.size()) fail("669 sample loop out of range: " + s.name);
      put_le32(out, s.loop_start);
      put_le32(out, s.loop_end);
    } else {
      put_le32(out, 0);
      put_le32(out, k669NoLoopEnd);
    }
  }
  for (const C669Pattern& p : m.patterns)
    for (const C669Event& e : p) put_event(out, e);
  for (const C669Sample& s : m.samples)
    for (int8_t v : s.data) out.push_back(uint8_t(v + 128));
  return out;
}

}  // namespace sound
