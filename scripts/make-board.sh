#!/bin/sh
# Builds the intro for the board folder DIR: checks every file of the board
# first (all problems at once), then builds a run folder
# build/boards/NAME/dist/ (NAME: the folder's name) holding loader, its
# module, loader-record and loader-screen, and records three preview shots
# into it (preview-form.png, preview-show.png, preview-end.png).
#
# Usage: scripts/make-board.sh [--deb] DIR
# LOADER_BOARD_BUILD=FOLDER builds in FOLDER instead of build/boards/NAME.
# --deb: then also the board's Debian package, named after the board
# (NAME-loader), into build/boards/NAME/deb/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
deb=0
if [ "${1:-}" = --deb ]; then
    deb=1
    shift
fi
if [ $# -ne 1 ]; then
    echo "usage: scripts/make-board.sh [--deb] DIR" >&2
    exit 2
fi
[ -d "$1" ] || { echo "make-board: $1 is not a folder" >&2; exit 1; }
dir=$(cd "$1" && pwd)
name=$(basename "$dir")
build=${LOADER_BOARD_BUILD:-$root/build/boards/$name}
. "$root/scripts/lib.sh"
jobs=$LOADER_JOBS
[ "$jobs" -gt 8 ] && jobs=8
# The Debian packages the build needs, installed when missing.
LOADER_SETUP_ONLY=1 "$root/scripts/setup.sh"

echo "make-board: configuring $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOADER_BOARD="$dir" -DLOADER_KIT_ONLY=ON >/dev/null
cmake --build "$build" -j "$jobs" --target loader-board >/dev/null
# Every file checked before the long part of the build.
"$build/tools/board/loader-board" check "$dir"
echo "make-board: building the intro"
cmake --build "$build" -j "$jobs" --target loader loader-record loader-screen >/dev/null
dist=$build/dist
cp "$build/tools/screen/loader-screen" "$dist/loader-screen"
"$dist/loader-record" --keys "F10@1,ESC@30+3,ENTER@45" \
    --shot 0.5:"$dist/preview-form.png" --shot 13:"$dist/preview-show.png" --shot 40:"$dist/preview-end.png" \
    >/dev/null
echo "make-board: $dist holds:"
ls "$dist"
echo "Run it with: $dist/loader   (or record it: $dist/loader-record --help)"
if [ "$deb" = 1 ]; then
    echo "make-board: building the Debian package"
    package=$("$root/scripts/build-deb.sh" --board "$dir" "$build/deb")
    echo "make-board: the package is $package (install it with: apt install $package)"
fi
