/*
 * Serialises a module in one forward pass: title, sample headers, order table, tag, pattern cells,
 * then sample data in header order. Nothing is patched afterwards, so the sequence of appends is
 * the file layout. A field that does not fit throws, and the partial buffer is dropped.
 */
#include "assets/sound/mod_format.h"

#include <algorithm>
#include <stdexcept>

namespace sound {
namespace {

// Pads with zero bytes to the fixed width; a text that fills the width gets no terminator.
void put_text(std::vector<uint8_t>& out, const std::string& text, size_t width, const char* what) {
  if (text.size() > width) throw std::invalid_argument(std::string(what) + " is too long");
  out.insert(out.end(), text.begin(), text.end());
  out.insert(out.end(), width - text.size(), 0);
}

void put_be16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

// Lengths and loop points are stored in 16-bit words.
uint32_t words(uint32_t bytes, const char* what) {
  // The largest length that passes is 131070 bytes, stored as 65535 words.
  if (bytes % 2 != 0 || bytes / 2 > 0xFFFF)
    throw std::invalid_argument(std::string(what) + " must be even and below 128 KiB");
  return bytes / 2;
}

}  // namespace

std::vector<uint8_t> write_mod(const ModModule& m) {
  if (m.orders.empty() || m.orders.size() > 128) throw std::invalid_argument("a module needs 1..128 order entries");
  if (m.patterns.empty() || m.patterns.size() > 64) throw std::invalid_argument("a module needs 1..64 patterns");
  for (uint8_t o : m.orders)
    if (o >= m.patterns.size()) throw std::invalid_argument("order entry beyond the patterns");

  std::vector<uint8_t> out;
  put_text(out, m.title, 20, "title");
  for (const ModSample& s : m.samples) {
    put_text(out, s.name, 22, "sample name");
    put_be16(out, words(s.data.size(), "sample length"));
    if (s.finetune > 15 || s.volume > 64) throw std::invalid_argument("sample finetune or volume out of range");
    out.push_back(s.finetune);
    out.push_back(s.volume);
    // Lengths up to 2 mean no loop, so an empty slot with the default length passes.
    if (s.loop_length > 2 && s.loop_start + s.loop_length > s.data.size())
      throw std::invalid_argument("sample loop beyond the sample data");
    put_be16(out, words(s.loop_start, "loop start"));
    put_be16(out, words(s.loop_length, "loop length"));
  }
  out.push_back(uint8_t(m.orders.size()));
  out.push_back(m.restart);
  // Always 128 bytes, so the tag lands at 20 + 31 * 30 + 2 + 128 = 1080.
  for (size_t i = 0; i < 128; ++i) out.push_back(i < m.orders.size() ? m.orders[i] : 0);
  for (char c : std::string("M.K.")) out.push_back(uint8_t(c));

  for (const ModPattern& p : m.patterns) {
    for (const ModNote& n : p) {
      if (n.sample > 31 || n.period > 0xFFF || n.effect > 15) throw std::invalid_argument("pattern cell out of range");
      // The sample number is split around the period: sample 31 with period 339 (0x153) gives
      // 0x11, 0x53, then 0xF0 plus the effect.
      out.push_back(uint8_t((n.sample & 0xF0) | (n.period >> 8)));
      out.push_back(uint8_t(n.period));
      out.push_back(uint8_t(((n.sample & 0x0F) << 4) | n.effect));
      out.push_back(n.param);
    }
  }
  for (const ModSample& s : m.samples)
    for (int8_t v : s.data) out.push_back(uint8_t(v));
  return out;
}

}  // namespace sound
