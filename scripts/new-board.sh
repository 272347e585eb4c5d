#!/bin/sh
# Starts a board folder DIR as a copy of the sample board (boards/nightfall):
# edit its files, then build it with scripts/make-board.sh DIR.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"
if [ $# -ne 1 ]; then
    echo "usage: scripts/new-board.sh DIR" >&2
    exit 2
fi
dir=$1
if [ -e "$dir" ] && [ -n "$(ls -A -- "$dir" 2>/dev/null)" ]; then
    echo "new-board: $(quoted "$dir") exists and is not empty; give a new folder" >&2
    exit 1
fi
mkdir -p -- "$dir"
cp -- "$root"/boards/nightfall/* "$dir"/
echo "new-board: $(quoted "$dir") holds a copy of the sample board:"
ls -- "$dir"
echo "Edit board.toml, pages.txt, start.ans, end.ans, the face pictures, the voice and the music,"
echo "then run: $(quoted "$(dirname "$0")/make-board.sh") $(quoted "$dir")"
