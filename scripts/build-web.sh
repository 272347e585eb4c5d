#!/bin/sh
# Sets up and builds the page into build/web/: index.html, page.js, page.css,
# intro.js and intro.wasm (the program), loader (the program file's tail:
# picture and speech module) and apocalyp.669, the service worker, manifest
# and icons, embedded.js (for the page opened as a file), and gzip and brotli
# copies of each. Copy the folder to any static web host. Installs what is missing (Debian packages), builds the native
# tree for what its tools generate (font tables, crunched screens, the
# board's data), fetches Debian's libxmp source package, and builds with
# Debian's emscripten. Quick when nothing changed.
#
# A board built with scripts/make-board.sh gets its page the same way:
#   LOADER_NATIVE_BUILD=build/boards/NAME scripts/build-web.sh
# writes build/boards/NAME/web/. JOBS=N limits the parallel jobs.
set -eu
cd "$(dirname "$0")/.."

LOADER_WEB_PACKAGES=1 scripts/setup.sh >/dev/null

# Debian's emscripten runs its JavaScript tools with the system's node, which
# finds acorn among Debian's node modules.
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_PATH

jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
native=${LOADER_NATIVE_BUILD:-build}
[ -f "$native/CMakeCache.txt" ] || { echo "build-web: $native is not a configured build folder" >&2; exit 1; }
native=$(cd "$native" && pwd)
cmake --build "$native" -j "$jobs" --target loader loader-record loader-icon >/dev/null

xmp_src=$(cmake/web/libxmp-source.sh build/web-deps)
if [ ! -f "$native/web-cmake/CMakeCache.txt" ]; then
  emcmake cmake -S cmake/web -B "$native/web-cmake" -DCMAKE_BUILD_TYPE=Release \
    -DLOADER_NATIVE_BUILD="$native" -DLIBXMP_SOURCE_DIR="$xmp_src" -DLOADER_WEB_OUT="$native/web" >/dev/null
fi
cmake --build "$native/web-cmake" -j "$jobs"

# Pre-compressed copies beside the files a browser fetches, for servers that
# send them as they are (scripts/run-web.sh does): gzip, and brotli.
for f in "$native"/web/*; do
  case $f in *.gz|*.br|*.png|*/embedded.js) continue ;; esac
  [ "$f.gz" -nt "$f" ] || gzip -9 -n -k -f "$f"
  [ "$f.br" -nt "$f" ] || brotli -q 11 -k -f "$f"
done
serve=scripts/run-web.sh
[ "$native" = "$(pwd)/build" ] || serve="LOADER_NATIVE_BUILD='$native' $serve"
echo "The page is in $native/web/ ($serve serves it)."
