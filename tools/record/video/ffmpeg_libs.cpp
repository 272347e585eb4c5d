/*
 * Opens FFmpeg's libraries with dlopen on first use and keeps a table of pointers to the functions
 * the video code calls. load() stops at the first library or function it cannot find and leaves a
 * reason; loaded() runs it once and keeps the outcome, a failure included, so later calls do not
 * try again. load_ffmpeg() hands that reason to its caller, while ff() prints it and exits, so
 * load_ffmpeg() comes first wherever a failure should be reported in the ordinary way.
 */
#include "tools/record/video/ffmpeg_libs.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace loader::video {

namespace {

struct Loaded {
  Ffmpeg functions;
  std::string error;  // why they could not be loaded, or empty
};

Loaded load() {
  Loaded out;
  // In the order they need each other, each by the soname it was built with.
  const struct {
    const char* library;
    std::string soname;
  } libraries[] = {
      {"avutil", "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR)},
      {"swresample", "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR)},
      {"swscale", "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR)},
      {"avcodec", "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR)},
      {"avformat", "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR)},
  };
  void* handles[std::size(libraries)] = {};
  for (size_t i = 0; i < std::size(libraries); ++i) {
    // RTLD_NOW resolves every symbol here, so a library with something unresolved fails with a
    // reason now and not in the middle of a recording.
    handles[i] = dlopen(libraries[i].soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handles[i]) {
      const char* why = dlerror();
      out.error = "a video needs FFmpeg's libraries, and " + libraries[i].soname + " cannot be loaded" +
                  (why ? std::string(": ") + why : std::string());
      return out;
    }
  }
  auto handle_of = [&](const char* library) {
    for (size_t i = 0; i < std::size(libraries); ++i)
      if (std::string(libraries[i].library) == library) return handles[i];
    return static_cast<void*>(nullptr);
  };
// The function is named only inside decltype, which takes its type from the headers without making
// the program link to the library.
#define LOADER_FFMPEG_RESOLVE(library, name)                                                   \
  out.functions.name = reinterpret_cast<decltype(&::name)>(dlsym(handle_of(#library), #name)); \
  if (!out.functions.name) {                                                                   \
    out.error = "a video needs FFmpeg's libraries, and lib" #library " has no " #name;         \
    return out;                                                                                \
  }
  LOADER_FFMPEG_FUNCTIONS(LOADER_FFMPEG_RESOLVE)
#undef LOADER_FFMPEG_RESOLVE
  return out;
}

// Several threads may come here at once: the language lets one run the initialiser while the
// others wait for it.
const Loaded& loaded() {
  // Loaded once and kept: the libraries stay for the process's life.
  static const Loaded l = load();
  return l;
}

}  // namespace

bool load_ffmpeg(std::string* error) {
  const Loaded& l = loaded();
  if (l.error.empty()) return true;
  *error = l.error;
  return false;
}

const Ffmpeg& ff() {
  const Loaded& l = loaded();
  if (!l.error.empty()) {
    std::fprintf(stderr, "loader-record: %s\n", l.error.c_str());
    std::exit(2);
  }
  return l.functions;
}

}  // namespace loader::video
