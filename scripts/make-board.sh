#!/bin/sh
# Builds the intro for the board folder DIR: checks every file of the board
# first (all problems at once), then builds a run folder
# build/boards/FOLDER/dist/ (FOLDER: DIR's name, each character other than
# letters, digits, . _ and - made _) holding loader, its start command
# NAME-loader (NAME: DIR's name by the rule of cmake/board_name.cmake), its
# module, loader-record and loader-screen, and records three preview shots
# into it (preview-form.png, preview-show.png, preview-end.png).
#
# Usage: scripts/make-board.sh [--deb] DIR
# LOADER_BOARD_BUILD=BUILD builds in BUILD instead of build/boards/FOLDER.
# --deb: then also the board's Debian package, named as its start command
# (NAME-loader), into build/boards/FOLDER/deb/; the board's board.toml must
# give its [credits], which the package's copyright file carries.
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
# The build folder is named after the board's folder, with only the
# characters every tool takes in a path.
name=$(printf '%s' "$(basename -- "$dir")" | tr -c 'A-Za-z0-9._-' '_')
build=${LOADER_BOARD_BUILD:-$root/build/boards/$name}
case $build in /*) ;; *) build=$(pwd)/$build ;; esac
# CMake and make cannot take these in the paths they are given; the board's
# own folder may hold them, since the build reaches it through a link.
for path in "$root" "$build"; do
    case $path in
        *\;* | *\\* | *\[* | *\]* | *\** | *\?* | *\|* | *'
'*)
            echo "make-board: $(quoted "$path") holds one of ; \\ [ ] * ? | or a line break, which CMake cannot take in a path;" \
                "build elsewhere with LOADER_BOARD_BUILD=FOLDER" >&2
            exit 1 ;;
    esac
done
jobs=$LOADER_JOBS
[ "$jobs" -gt 8 ] && jobs=8
# The Debian packages the build needs, and those the board needs (its voice),
# installed when missing.
LOADER_SETUP_ONLY=1 "$root/scripts/setup.sh"
board_packages=$(loader_board_packages "$dir")
# shellcheck disable=SC2086
[ -z "$board_packages" ] || loader_install $board_packages
LOADER_VOICE=$(loader_voice)
export LOADER_VOICE

# The build reaches the board through a link named as the build folder is
# (the intro's start command and package are named after it).
mkdir -p -- "$build/board-link"
ln -sfn -- "$dir" "$build/board-link/$name"
echo "make-board: configuring $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOADER_BOARD="$build/board-link/$name" \
    -DLOADER_KIT_ONLY=ON >/dev/null
cmake --build "$build" -j "$jobs" --target loader-board >/dev/null
# The start command's name, by the rule of cmake/board_name.cmake ("Rust
# Belt", built in Rust_Belt, gives rust-belt-loader).
command=$(cmake -DBOARD="$build/board-link/$name" -P "$root/cmake/board_name.cmake")
# Every file checked, and the board's data made, before the long part of the
# build (which then finds the data made and says nothing more of it).
# A board with problems still gets the previews of its two screens, the
# problems marked on them.
dist=$build/dist
"$build/tools/board/loader-board" make "$dir" "$build/board" --speech-script "$root/assets/sound/make_speech.sh" \
    --preview "$dist"
# A package needs the board's credits: checked now, before the long part (the
# package's build makes its copyright file and README again).
if [ "$deb" = 1 ]; then
    "$build/tools/board/loader-board" package "$dir" "$build/package" --command "$command" \
        --recorder "$command-record" --under "boards/${command%-loader}" >/dev/null
fi
echo "make-board: building the intro"
cmake --build "$build" -j "$jobs" --target loader loader-record loader-screen >/dev/null
cp "$build/tools/screen/loader-screen" "$dist/loader-screen"
"$dist/loader-record" --keys "F10@1,ESC@30+3,ENTER@45" \
    --shot 0.5:"$dist/preview-form.png" --shot 13:"$dist/preview-show.png" --shot 40:"$dist/preview-end.png" \
    >/dev/null
echo "make-board: $dist holds:"
ls -- "$dist"
# The start command beside the program runs it in its run folder from
# wherever it is started.
start=$dist/$command
if [ -x "$start" ]; then
    echo "Run it with: $(quoted "$start")"
else
    echo "Run it with: cd $(quoted "$dist") && ./loader"
fi
echo "Record it:   $(quoted "$dist/loader-record") --help"
echo "Its page:    LOADER_NATIVE_BUILD=$(quoted "$build") $(quoted "$root/scripts/build-web.sh")"
if [ "$deb" = 1 ]; then
    echo "make-board: building the Debian package"
    package=$("$root/scripts/build-deb.sh" --board "$dir" "$build/deb")
    echo "make-board: the package is $package (install it with: apt install $package)"
fi
