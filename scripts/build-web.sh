#!/bin/sh
# Sets up and builds the page into build/web/: index.html, page.js, page.css,
# intro.js and intro.wasm (the program), loader (the program file's tail:
# picture and speech module) and apocalyp.669. Copy the folder to any static
# web host. Installs what is missing (Debian packages), builds the native
# tree for what its tools generate (font tables, crunched screens, the
# board's data), fetches Debian's libxmp source package, and builds with
# Debian's emscripten. Quick when nothing changed.
#
# A board built with scripts/make-board.sh gets its page the same way:
#   LOADER_NATIVE_BUILD=build/boards/NAME scripts/build-web.sh
# writes build/boards/NAME/web/. LOADER_JOBS=N limits the parallel jobs.
set -eu
cd "$(dirname "$0")/.."
. scripts/lib.sh

LOADER_WEB_PACKAGES=1 scripts/setup.sh >/dev/null

# Debian's emscripten runs its JavaScript tools with the system's node, which
# finds acorn among Debian's node modules.
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_PATH

native=${LOADER_NATIVE_BUILD:-build}
[ -f "$native/CMakeCache.txt" ] || { echo "build-web: $native is not a configured build folder" >&2; exit 1; }
native=$(cd "$native" && pwd)
cmake --build "$native" -j "$LOADER_JOBS" --target loader loader-record >/dev/null

xmp_src=$(cmake/web/libxmp-source.sh build/web-deps)
if [ ! -f "$native/web-cmake/CMakeCache.txt" ]; then
  emcmake cmake -S cmake/web -B "$native/web-cmake" -DCMAKE_BUILD_TYPE=Release \
    -DLOADER_NATIVE_BUILD="$native" -DLIBXMP_SOURCE_DIR="$xmp_src" -DLOADER_WEB_OUT="$native/web" >/dev/null
fi
cmake --build "$native/web-cmake" -j "$LOADER_JOBS"
echo "The page is in $native/web/ (scripts/run-web.sh serves it)."
