#!/bin/sh
# Sets up and builds the page into build/web/: index.html, page.js, page.css,
# intro.js and intro.wasm (the program), loader (the program file's tail:
# picture and speech module) and apocalyp.669. Copy the folder to any static
# web host. Installs what is missing (Debian packages), builds the native
# tree for the tables its tools generate, fetches Debian's libxmp source
# package, and builds with Debian's emscripten. Quick when nothing changed.
set -eu
cd "$(dirname "$0")/.."

LOADER_WEB_PACKAGES=1 scripts/setup.sh >/dev/null

# Debian's emscripten runs its JavaScript tools with the system's node, which
# finds acorn among Debian's node modules.
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_PATH

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
xmp_src=$(cmake/web/libxmp-source.sh build/web-deps)
if [ ! -f build/web-cmake/CMakeCache.txt ]; then
  emcmake cmake -S cmake/web -B build/web-cmake -DCMAKE_BUILD_TYPE=Release \
    -DLOADER_NATIVE_BUILD="$PWD/build" -DLIBXMP_SOURCE_DIR="$xmp_src" -DLOADER_WEB_OUT="$PWD/build/web" >/dev/null
fi
cmake --build build/web-cmake -j "$jobs"
echo "The page is in build/web/ (scripts/run-web.sh serves it)."
