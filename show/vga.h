// Mode-13h pixels, the DAC, the retrace wait and the palette effects.
#pragma once

#include <cstdint>

#include "platform/pc/pc.h"

namespace show {

constexpr uint16_t VGA_Segment = 0xA000;

// Pixel at screen offset ou (y * 320 + x) set to colour cou, or read; inline,
// as the letters move hundreds of pixels a retrace.
inline void putpix(uint16_t ou, uint8_t cou) { pc::vga_memory()[ou] = cou; }
inline uint8_t getpix(uint16_t ou) { return pc::vga_memory()[ou]; }
// Video BIOS mode set: pc::kModeVga (0x13) or a text mode; loads its colours.
void VideoMode(uint8_t Mode);
// One DAC entry, six-bit red, green and blue.
void Setpal(uint8_t Color, uint8_t Red, uint8_t Green, uint8_t Blue);
// Waits for the start of the next vertical retrace: the show's one pace.
void rasta();
// After a retrace wait, all 256 DAC entries black.
void setpalz();
// From black to `pal` in 64 retrace-paced steps of one six-bit unit.
void fadein();
// From `pal` to black in 64 retrace-paced steps.
void fadeout();
// Red-out step p (0..64): every entry's red raised by p towards 63, green and
// blue lowered by p towards 0, from `pal`.
void hired(uint16_t p);

}  // namespace show
