#!/bin/sh
# Starts a board folder DIR of its own with the board kit's `loader-board new`:
# the sample's face, voice and music, and the board's name in board.toml, on
# its pages and on both screens. Options after DIR go to it (--name "RUSTBELT
# BBS"; loader-board new --help lists them). Edit the files, then build the
# board with scripts/make-board.sh DIR.
#
# Usage: scripts/new-board.sh DIR [--name NAME]
# The kit is the one LOADER_BOARD_TOOL names, else the one of build/ (the tree
# scripts/setup.sh builds), brought up to date; without build/, a tree of the
# kit alone is built in build/kit.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"
if [ $# -lt 1 ]; then
    echo "usage: scripts/new-board.sh DIR [--name NAME]" >&2
    exit 2
fi
dir=$1
shift
kit=${LOADER_BOARD_TOOL:-}
if [ -z "$kit" ]; then
    build=$root/build
    if [ ! -f "$build/CMakeCache.txt" ]; then
        LOADER_SETUP_ONLY=1 "$root/scripts/setup.sh"
        build=$root/build/kit
        [ -f "$build/CMakeCache.txt" ] ||
            cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOADER_KIT_ONLY=ON >/dev/null
    fi
    jobs=$LOADER_JOBS
    [ "$jobs" -gt 8 ] && jobs=8
    cmake --build "$build" -j "$jobs" --target loader-board >/dev/null
    kit=$build/tools/board/loader-board
fi
# DIR after the options, so that any name is taken as the folder's.
"$kit" new "$@" -- "$dir"
echo "When it is yours, build it; then run: $(quoted "$(dirname "$0")/make-board.sh") $(quoted "$dir")"
