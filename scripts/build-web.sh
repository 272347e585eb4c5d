#!/bin/sh
# Sets up and builds the page. The site, build/web-site/, holds the page's
# files that are the same for every board: index.html (the template the board
# kit fills), page.js, page.css, sw.js and the program, intro.js and
# intro.wasm, with gzip and brotli copies of each file a browser fetches. The
# sample's page, build/web/, is written from it by the board kit as every
# board's page is (loader-board page): the site's files, and the board's own:
# loader (the program file without a program proper: the board's data block,
# then its picture and speech module), apocalyp.669, index.html titled with
# the board's name, the manifest and icons, embedded.js (for the page opened
# as a file), and compressed copies. Copy build/web/ to any static web host.
# Installs what is missing (Debian packages), builds the native tree's host
# tools (the font generator, the board kit) and its recorder, and builds this
# tree with Debian's emscripten (the preset web) in build/web-build/, over
# Debian's libxmp source package. Quick when nothing changed.
#
# Another board's page needs no emscripten, only the site and the kit:
#   build/tools/board/loader-board page DIR OUT
# LOADER_JOBS=N limits the parallel jobs.
set -eu
cd "$(dirname "$0")/.."
. scripts/lib.sh

LOADER_WEB_PACKAGES=1 LOADER_SETUP_ONLY=1 scripts/setup.sh >/dev/null

# Debian's emscripten runs its JavaScript tools with the system's node, which
# finds acorn among Debian's node modules.
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
export NODE_PATH

[ -f build/CMakeCache.txt ] || cmake --preset release >/dev/null
native=$(pwd)/build
# The host tools make the page's data; the recorder is what the browser test
# compares the page with.
cmake --build "$native" -j "$LOADER_JOBS" --target host-tools loader-record >/dev/null

web=$native/web-build
if [ ! -f "$web/CMakeCache.txt" ]; then
  emcmake cmake --preset web -B "$web" -DLOADER_NATIVE_BUILD="$native" -DLOADER_WEB_SITE="$native/web-site" \
    -DLOADER_WEB_OUT="$native/web" >/dev/null
fi
cmake --build "$web" -j "$LOADER_JOBS"
echo "The page is in $native/web/ (scripts/run-web.sh serves it); the site for every board's page in $native/web-site/."
