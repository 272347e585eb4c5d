// Mode-13h pixels, the DAC, the retrace wait and the palette effects.
#pragma once

#include <cstdint>

namespace show {

constexpr uint16_t VGA_Segment = 0xA000;

void putpix(uint16_t ou, uint8_t cou);
uint8_t getpix(uint16_t ou);
void VideoMode(uint8_t Mode);
void Setpal(uint8_t Color, uint8_t Red, uint8_t Green, uint8_t Blue);
void rasta();
void setpalz();
void fadein();
void fadeout();
void hired(uint16_t p);

}  // namespace show
