#!/bin/sh
# How long the board kit takes to make a board's run folder from the built
# programs (loader-board make, no compiler), for the sample board and for a
# board whose face is one photo (the kit makes the four other pictures), and
# the time of a whole make-board.sh (the kit, then the previews) on the
# sample. With BEFORE, a command that makes the same board the way to
# compare with, timed in turn with the sample's runs. Each figure is the
# median wall time of RUNS runs (default 9) after one not counted.
#   bench/kit-make.sh [KIT] [BEFORE] [RUNS]   (default: build/tools/board/loader-board)
# Example BEFORE: an older tree's make-board.sh after an edit of pages.txt:
#   bench/kit-make.sh build/tools/board/loader-board "sh -c 'sed -i s/HOURS/HOUR/ OLD/board/pages.txt; OLD/scripts/make-board.sh OLD/board'"
set -eu
cd "$(dirname "$0")/.."
kit=${1:-build/tools/board/loader-board}
before=${2:-}
runs=${3:-9}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# median_of NAME COMMAND...: runs the command RUNS times (its output kept in
# $work/NAME.log) and prints the median of the wall times.
median_of() {
    name=$1
    shift
    "$@" >"$work/$name.log" 2>&1
    i=0
    while [ $i -lt "$runs" ]; do
        start=$(date +%s.%N)
        "$@" >>"$work/$name.log" 2>&1
        end=$(date +%s.%N)
        echo "$end - $start" | bc
        i=$((i + 1))
    done | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f s", (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}

# A photo: the sample's face as a true-colour picture (the recorder's shot of
# it, faded in), the other four pictures left for the kit to make.
"$kit" new "$work/photo" --name "PHOTO BBS" >/dev/null
rm "$work/photo/eyes-half.png" "$work/photo/eyes-closed.png" "$work/photo/mouth-half.png" "$work/photo/mouth-open.png"
"$(dirname "$kit")/../../dist/loader-record" --keys F10@1 --shot 3:"$work/photo/face.png" --max-seconds 4 >/dev/null 2>&1 || true

echo "loader-board make, the sample board: $(median_of sample "$kit" make boards/nightfall "$work/sample")"
[ -z "$before" ] || echo "  the way before, the same board:    $(median_of before sh -c "$before")"
echo "loader-board make, a face of one photo: $(median_of photo "$kit" make "$work/photo" "$work/photo-run")"
echo "scripts/make-board.sh, the sample board (the kit, then the three previews): $(LOADER_BOARD_BUILD=$work/mb median_of make-board scripts/make-board.sh boards/nightfall)"
