#!/bin/sh
# Makes the intro for the board folder DIR with this tree's board kit and
# programs, built first when they are missing or out of date (the board
# itself is never compiled): the kit checks every file of the board (all
# problems at once) and writes its run folder build/boards/FOLDER/dist/
# (FOLDER: DIR's name, each character other than letters, digits, . _ and -
# made _) holding loader, its start command NAME-loader (NAME: DIR's name
# by the kit's rule), its module apocalyp.669, loader-record and
# loader-screen; three preview shots are recorded into it
# (preview-form.png, preview-show.png, preview-end.png).
#
# Usage: scripts/make-board.sh [--deb] DIR
# LOADER_BOARD_BUILD=FOLDER puts dist/ (and deb/) there instead of
# build/boards/FOLDER.
# --deb: then also the board's Debian package, named as its start command
# (NAME-loader), made by the kit from the same programs (loader-board deb)
# into build/boards/FOLDER/deb/; the board's board.toml must give its
# [credits], which the package's copyright file carries.
# A voice given as speech.txt is spoken by the voice LOADER_VOICE names
# (festival, the default, or espeak-ng; scripts/lib.sh), installed when
# missing, and by no other.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"
deb=0
if [ "${1:-}" = --deb ]; then
    deb=1
    shift
fi
if [ $# -ne 1 ]; then
    echo "usage: scripts/make-board.sh [--deb] DIR" >&2
    exit 2
fi
[ -d "$1" ] || { echo "make-board: $(quoted "$1") is not a folder" >&2; exit 1; }
dir=$(cd -- "$1" && pwd)
name=$(printf '%s' "$(basename -- "$dir")" | tr -c 'A-Za-z0-9._-' '_')
work=${LOADER_BOARD_BUILD:-$root/build/boards/$name}
case $work in /*) ;; *) work=$(pwd)/$work ;; esac
dist=$work/dist

# The Debian packages the tree's build needs, and those the board needs (its
# voice), installed when missing; then the kit and the programs it copies.
LOADER_SETUP_ONLY=1 "$root/scripts/setup.sh"
board_packages=$(loader_board_packages "$dir")
# shellcheck disable=SC2086
[ -z "$board_packages" ] || loader_install $board_packages
LOADER_VOICE=$(loader_voice)
export LOADER_VOICE
build=$root/build
[ -f "$build/CMakeCache.txt" ] || (cd "$root" && cmake --preset release >/dev/null)
echo "make-board: building the kit and the programs in $build"
targets="loader-board loader loader-record loader-screen"
# A package takes the kit's templates of the menu entry, metainfo and man page.
[ "$deb" = 0 ] || targets="$targets packaging"
# shellcheck disable=SC2086
cmake --build "$build" -j "$LOADER_JOBS" --target $targets >/dev/null

# A board with problems still gets the previews of its two screens, the
# problems marked on them.
mkdir -p -- "$dist"
"$build/tools/board/loader-board" make "$dir" "$dist" --preview "$dist"
cp "$build/dist/loader-record" "$build/tools/screen/loader-screen" "$dist/"
"$dist/loader-record" --keys "F10@1,ESC@30+3,ENTER@45" \
    --shot 0.5:"$dist/preview-form.png" --shot 13:"$dist/preview-show.png" --shot 40:"$dist/preview-end.png" \
    >/dev/null
echo "make-board: $dist holds:"
ls -- "$dist"
echo "Record it:   $(quoted "$dist/loader-record") --help"
echo "Its page:    $(quoted "$build/tools/board/loader-board") page $(quoted "$dir") $(quoted "$work/web") (after $(quoted "$root/scripts/build-web.sh") once, for the site)"
if [ "$deb" = 1 ]; then
    echo "make-board: making the Debian package"
    "$build/tools/board/loader-board" deb "$dir" "$work/deb"
fi
