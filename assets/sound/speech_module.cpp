/*
 * Wraps the speech in a module with one order entry and one pattern, whose single note starts the
 * sample; the other sample slots keep their defaults.
 */
#include "assets/sound/speech_module.h"

#include <stdexcept>
#include <string>

namespace sound {

ModModule speech_module(const std::vector<int8_t>& speech) {
  if (speech.size() > size_t(kSpeechSampleBytes))
    throw std::invalid_argument("speech sample of " + std::to_string(speech.size()) + " bytes, at most " +
                                std::to_string(kSpeechSampleBytes) + " fit");
  ModModule m;
  ModSample& s = m.samples[0];
  s.data = speech;
  // A fixed sample length makes the written module 1084 + 1024 + 65500 = 67608 bytes, however
  // short the speech.
  s.data.resize(kSpeechSampleBytes, 0);
  s.volume = 64;
  s.loop_start = 0;
  s.loop_length = 2;  // one word: no loop
  m.orders = {0};
  m.restart = kSpeechRestart;
  ModPattern p{};
  // Row 0, channel 1: sample 1 at period 339, set volume 64.
  cell(p, 0, 0) = ModNote{1, kSpeechPeriod, 0xC, 64};
  m.patterns.push_back(p);
  return m;
}

}  // namespace sound
