/*
 * Settles the kind of video file from the options, or fills in a reason and returns nothing. A
 * given format decides alone: a wrong one is refused even if the path has a good extension.
 * Without one, the file name's ending decides.
 */
#include "tools/record/video/container.h"

#include <algorithm>
#include <cctype>

namespace loader::video {

namespace {

std::optional<Container> by_name(std::string name) {
  // Taking unsigned char keeps bytes above 127 from reaching tolower as negative values, which it
  // does not allow.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  if (name == "mp4") return Container::mp4;
  if (name == "webm") return Container::webm;
  if (name == "mkv") return Container::mkv;
  return std::nullopt;
}

}  // namespace

const char* extension_of(Container c) {
  switch (c) {
    case Container::mp4: return "mp4";
    case Container::webm: return "webm";
    case Container::mkv: return "mkv";
  }
  return "";
}

std::optional<Container> choose_container(const std::string& path, const std::string& format, std::string* error) {
  if (!format.empty()) {
    if (auto c = by_name(format)) return c;
    *error = "--video-format '" + format + "' is not mp4, webm or mkv";
    return std::nullopt;
  }
  if (path == "-") {
    *error = "--video - (standard output) needs --video-format mp4, webm or mkv";
    return std::nullopt;
  }
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder, so "a.mp4/run" has no extension.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    if (auto c = by_name(path.substr(dot + 1))) return c;
  *error = "--video " + path + ": the name must end in .mp4, .webm or .mkv (or give --video-format)";
  return std::nullopt;
}

}  // namespace loader::video
