// The program file's tail: a 64000-byte picture, then a 67608-byte speech
// module, at the very end of the file. Entering the picture scene, the
// picture copy, and the temporary module file.
#pragma once

#include <cstdint>

namespace show {

constexpr int32_t kPictureBytes = 64000;
constexpr int32_t kSpeechModuleBytes = 67608;
constexpr int32_t kTailBytes = kPictureBytes + kSpeechModuleBytes;  // 131608
constexpr const char* kTempModuleName = "shit.mod";

using scrr = uint8_t[kPictureBytes];
// The picture as first shown; made by affpic, released by the show's teardown.
extern scrr* pp;

void initload();
void affpic();
void xtrakmod();
void delmod();

// Forgets the picture copy, as at program start (for tests).
void reset_payload();

}  // namespace show
