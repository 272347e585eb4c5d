// The composition description: a small text language for a Composer 669
// module, read into the module the writer stores.
//
//   # comment (where a word starts)
//   a line that starts with blanks goes on with the statement before
//   message TEXT            one of up to three 36-character message lines
//   tempo N                 ticks per row of the patterns that give none
//   gain G                  master level of every sample (1.0 = full 8 bit)
//   sample NAME RECIPE [G]  an instrument from synth.h, its own level G
//   figure NAME TOKENS      a phrase in semitones above a root
//   track NAME SAMPLE TOKENS          one channel of 64 rows, written out
//   track NAME SAMPLE play ITEMS      figures played from roots
//   track NAME echo SOURCE ROWS VOL [detune=N]   SOURCE later by ROWS rows,
//                           at VOL; detune= puts the frequency adjust dN on
//                           its notes that have no effect of their own
//   track NAME transpose SOURCE N     SOURCE moved by N semitones
//   track NAME vibrato SOURCE HOLD DELAY D   SOURCE with vibrato (slides of
//                           depth D) on notes held HOLD rows or more, from
//                           DELAY rows in
//   pattern NAME [tempo=N] [break=N] T1 .. T8   eight tracks, "-" for none
//   order NAMES             the patterns in playing order
//   loop N                  the order position the song goes on at
//
// Tokens, one per row: "." nothing, "|" bar line (no row), "x" a drum hit,
// "C-4" / "F#2" a note (C-4 is middle C), a number a figure's offset,
// "v8" a volume change alone, "^" silence (volume 0). A note, hit or offset
// may add "/SAMPLE" for another instrument and ":V" for its volume 0..15.
// Any token may end with an effect "!Xn", X the 669 letter and n 0..15:
// a slide up, b slide down, c slide to the note, d frequency adjust,
// e vibrato, f tempo ("!f" alone: the tempo playing, which ends a channel's
// lasting effects); ".!f5" is an effect alone. The player keeps slides and
// vibrato going until the channel's next tempo effect or the next pattern,
// so a channel's next note after one gets "!f" unless it has an effect.
// In "play", a figure name selects the figure and each root note after it
// plays the figure once from that root; "vol=N" scales the volumes of the
// roots after it by N/15. A track shorter than 64 rows repeats.
#pragma once

#include <string>

#include "assets/sound/c669_format.h"

namespace sound {

// Reads a description; throws std::runtime_error naming the line at fault.
C669Module parse_song(const std::string& text);

}  // namespace sound
