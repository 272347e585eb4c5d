#!/bin/sh
# Sets up and builds the page into build/web/: index.html, page.js, page.css,
# intro.js and intro.wasm (the program), loader (the program file's tail:
# picture and speech module) and apocalyp.669, the service worker, manifest
# and icons, embedded.js (for the page opened as a file), and gzip and brotli
# copies of each. Copy the folder to any static web host. Installs what is
# missing (Debian packages), builds the native tree's host tools (font
# generator, screen cruncher, board kit, icon cutter) and its recorder, and
# builds this tree with Debian's emscripten (the preset web) in
# build/web-build/, over Debian's libxmp source package. Quick when nothing
# changed.
#
# A board built with scripts/make-board.sh gets its page the same way:
#   LOADER_NATIVE_BUILD=build/boards/NAME scripts/build-web.sh
# writes build/boards/NAME/web/. LOADER_JOBS=N limits the parallel jobs.
set -eu
cd "$(dirname "$0")/.."
. scripts/lib.sh

LOADER_WEB_PACKAGES=1 LOADER_SETUP_ONLY=1 scripts/setup.sh >/dev/null

# Debian's emscripten runs its JavaScript tools with the system's node, which
# finds acorn among Debian's node modules.
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_PATH

native=${LOADER_NATIVE_BUILD:-build}
if [ -z "${LOADER_NATIVE_BUILD:-}" ] && [ ! -f build/CMakeCache.txt ]; then
  cmake --preset release >/dev/null
fi
[ -f "$native/CMakeCache.txt" ] || { echo "build-web: $native is not a configured build folder" >&2; exit 1; }
native=$(cd "$native" && pwd)
# The host tools make the page's data; the recorder is what the browser test
# compares the page with.
cmake --build "$native" -j "$LOADER_JOBS" --target host-tools loader-record >/dev/null

web=$native/web-build
if [ ! -f "$web/CMakeCache.txt" ]; then
  emcmake cmake --preset web -B "$web" -DLOADER_NATIVE_BUILD="$native" -DLOADER_WEB_OUT="$native/web" >/dev/null
fi
cmake --build "$web" -j "$LOADER_JOBS"

# Pre-compressed copies beside the files a browser fetches, for servers that
# send them as they are (scripts/run-web.sh does): gzip, and brotli.
# shellcheck disable=SC3013  # -nt: in dash and bash alike, and in POSIX.1-2024
for f in "$native"/web/*; do
  case $f in *.gz|*.br|*.png|*/embedded.js) continue ;; esac
  [ "$f.gz" -nt "$f" ] || gzip -9 -n -k -f "$f"
  [ "$f.br" -nt "$f" ] || brotli -q 11 -k -f "$f"
done
serve=scripts/run-web.sh
[ "$native" = "$(pwd)/build" ] || serve="LOADER_NATIVE_BUILD='$native' $serve"
echo "The page is in $native/web/ ($serve serves it)."
