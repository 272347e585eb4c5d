#!/bin/sh
# How long the board kit takes to make a board's run folder from the built
# programs (loader-board make, no compiler), for the sample board and for a
# board whose face is one photo (the kit makes the four other pictures), and
# the time of a whole make-board.sh (the kit, then the previews) on the
# sample. With BEFORE, a command that makes the same board the way to
# compare with, each of the sample's runs timed in turn beside it.
#   bench/kit-make.sh [KIT] [BEFORE]   (default: build/tools/board/loader-board)
# Example BEFORE: an older tree's make-board.sh after an edit of pages.txt:
#   bench/kit-make.sh build/tools/board/loader-board "sh -c 'touch OLD/board/pages.txt && OLD/scripts/make-board.sh OLD/board'"
set -eu
cd "$(dirname "$0")/.."
kit=${1:-build/tools/board/loader-board}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A photo: the sample's face as a true-colour picture (the recorder's shot of
# it, faded in), the other four pictures left for the kit to make.
"$kit" new "$work/photo" --name "PHOTO BBS" >/dev/null
rm "$work/photo/eyes-half.png" "$work/photo/eyes-closed.png" "$work/photo/mouth-half.png" "$work/photo/mouth-open.png"
"$(dirname "$kit")/../../dist/loader-record" --keys F10@1 --shot 3:"$work/photo/face.png" --max-seconds 4 >/dev/null 2>&1 || true
echo "== loader-board make, the sample board"
if [ $# -ge 2 ]; then
    farm-bench -n 5 --timeout 600 --vs "$2" -- "$kit" make boards/nightfall "$work/sample"
else
    farm-bench -n 10 -- "$kit" make boards/nightfall "$work/sample"
fi
echo "== loader-board make, a board whose face is one photo"
farm-bench -n 10 -- "$kit" make "$work/photo" "$work/photo-run"
echo "== scripts/make-board.sh, the sample board (the kit, then the three previews)"
LOADER_BOARD_BUILD=$work/mb farm-bench -n 3 --timeout 300 -- scripts/make-board.sh boards/nightfall
