// The talking face: eye and mouth frames from the face sheet drawn over the
// picture, each after a retrace wait and followed by a fixed pause.
#pragma once

#include <cstdint>

namespace show {

// Screen rectangles the frames cover.
constexpr int kEyesLeft = 122, kEyesTop = 82, kEyesWidth = 94, kEyesHeight = 20;
constexpr int kMouthLeft = 150, kMouthTop = 133, kMouthWidth = 38, kMouthHeight = 13;
constexpr int kMouthSheetRow = 21;  // first sheet row of the mouth frames
constexpr int kSpeechFrames = 52;   // random mouth frames before the closing one

// Eye frame bb (1 open, 2 half closed, 3 closed), then 150 ms.
void affyeux(int16_t bb);
// Mouth frame bb (1 closed, 2 slightly open, 3 open), then 100 ms.
void affbouche(int16_t bb);
// Moves the mouth for about six seconds and leaves it closed.
void parle();

}  // namespace show
