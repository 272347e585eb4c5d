// The three kinds of video file the recorder writes, chosen by the file's
// extension: .mp4 (H.264 and AAC, for video sites), .webm (VP9 and Opus) and
// .mkv (FFV1 and FLAC, lossless).
#pragma once

#include <optional>
#include <string>

namespace loader::video {

enum class Container { mp4, webm, mkv };

// The container for path, or for `format` ("mp4", "webm", "mkv") when one is
// given; "-" (standard output) needs one. False with a reason.
std::optional<Container> choose_container(const std::string& path, const std::string& format, std::string* error);

const char* extension_of(Container c);  // "mp4", "webm", "mkv"

}  // namespace loader::video
