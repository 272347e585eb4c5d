// The instruments of the main module, synthesised by code of our own as a
// tracker of the time would have sampled them: drums with their room, a
// plucked bass (Karplus-Strong) and a filtered synth bass, pads, choir, lead
// and arpeggio built from harmonics that complete whole cycles inside their
// loops, an FM electric piano and bell, an orchestra hit and a noise sweep.
// A loop either holds whole cycles or is cross-faded into what came before
// it, so every loop joins without a click.
#pragma once

#include <string>
#include <vector>

#include "assets/sound/c669_format.h"

namespace sound {

struct Instrument {
  C669Sample sample;
  // The MIDI pitch sounded by 669 note 24, where the sample plays at 8363 Hz.
  int midi_at_note24 = 60;
  // The 669 note of an unpitched hit ("x" in a track): drums play at the rate
  // they were made for.
  int hit_note = 24;
};

// The recipe names the composition may use.
std::vector<std::string> instrument_recipes();

// Builds the instrument `recipe` (one of instrument_recipes()), its samples
// scaled by `gain` (1.0: full 8-bit range); throws std::invalid_argument for
// an unknown recipe.
Instrument make_instrument(const std::string& recipe, double gain);

// The playback rate of 669 note n in Hz (8363 Hz at note 24).
double rate_of_note(int note);

}  // namespace sound
