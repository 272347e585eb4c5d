#!/bin/sh
# Builds the Debian package of the intro (dpkg-buildpackage -us -uc -b) from a
# copy of this tree in OUT/src, for the sample board or, with --board DIR, for
# the board folder DIR (the package is then named after it, by the rule that
# names its start command: DIR's name, made fit for a package, with -loader).
# The packages land in OUT. --prepare only makes OUT/src, the copy with its
# debian/ made for the board, and prints its path: no package is installed,
# nothing is built.
#
# A board's voice given as speech.txt is spoken at build time by the one voice
# LOADER_VOICE names (festival, the default, or espeak-ng; scripts/lib.sh):
# the package's Build-Depends name it, and it is installed when missing.
# A board's package needs the board's [credits] in board.toml.
#
# Usage: scripts/build-deb.sh [--board DIR] [--prepare] OUT
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"
usage() {
    echo "usage: scripts/build-deb.sh [--board DIR] [--prepare] OUT" >&2
    exit 2
}
board=""
prepare=0
while [ $# -gt 1 ]; do
    case $1 in
        --board) [ $# -ge 3 ] || usage; board=$(cd -- "$2" && pwd); shift 2 ;;
        --prepare) prepare=1; shift ;;
        *) usage ;;
    esac
done
[ $# -eq 1 ] || usage
# What dpkg-buildpackage and the build need, installed when missing.
[ "$prepare" = 1 ] || LOADER_PACKAGE_PACKAGES=1 LOADER_SETUP_ONLY=1 "$root/scripts/setup.sh" >&2
mkdir -p -- "$1"
out=$(cd -- "$1" && pwd)
src=$out/src
rm -rf "$src"
mkdir -p "$src"

# The tree's own files (git's list in a clone, uncommitted ones too), never a build folder.
if git -C "$root" rev-parse --show-toplevel >/dev/null 2>&1; then
    (cd "$root" && git ls-files -z --cached --others --exclude-standard |
        tar --null --ignore-failed-read -T - -cf - 2>/dev/null) | tar -xf - -C "$src"
else
    tar -C "$root" --exclude='./build' --exclude='./build-*' -cf - . | tar -xf - -C "$src"
fi

if [ -n "$board" ]; then
    pkg=$(cmake -DBOARD="$board" -P "$root/cmake/board_name.cmake")
    slug=${pkg%-loader}
    # The board's folder goes into the copy under that name (one make and
    # CMake take as it is), so the package is built, and its source handed
    # on, with it.
    rm -rf "$src/boards/$slug"
    cp -R -- "$board" "$src/boards/$slug"
    echo "boards/$slug" > "$src/debian/board"
    # Only names made of a-z, 0-9 and - go into the files here; the board's
    # title reaches the description at build time, as the board kit read it
    # (debian/synopsis.cmake).
    sed -i "s/nightfall-loader/$pkg/g; s/NIGHTFALL BBS sysop <sysop@nightfall-bbs\.example>/$slug sysop <sysop@$slug.example>/" \
        "$src/debian/control" "$src/debian/changelog"
    # The kit's tools come with the sample's package alone.
    sed -i '/^ The tools for making an intro for another board/d' "$src/debian/control"
    # A voice given as text is spoken at build time, by the voice named here
    # and in the Build-Depends alone.
    voice_packages=$(loader_board_packages "$board")
    if [ -n "$voice_packages" ]; then
        loader_voice > "$src/debian/voice"
        depends=$(printf '%s\n' "$voice_packages" | paste -sd, - | sed 's/,/, /g')
        sed -i "s/^               scdoc\$/               scdoc, $depends/" "$src/debian/control"
    fi
fi
if [ "$prepare" = 1 ]; then
    echo "$src"
    exit 0
fi
pkg=$(sed -n 's/^Package: //p' "$src/debian/control")
# shellcheck disable=SC2086
[ -z "${voice_packages:-}" ] || loader_install $voice_packages >&2
# What the build depends on, said here with the command that installs it
# (dpkg-buildpackage's own hint is to build without it).
if ! unmet=$(cd "$src" && dpkg-checkbuilddeps 2>&1); then
    printf '%s\n' "$unmet" >&2
    missing=$(printf '%s\n' "$unmet" | sed -n 's/.*Unmet build dependencies: //p' | sed 's/ ([^)]*)//g')
    echo "build-deb: the package's build needs Debian packages that are not installed; install them with:" \
        "sudo apt-get install $missing" >&2
    exit 1
fi
jobs=$LOADER_JOBS
[ "$jobs" -gt 8 ] && jobs=8
echo "build-deb: building $pkg in $src" >&2
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b) \
    > "$out/build.log" 2>&1 || {
    if [ -n "$board" ] && grep -q "^loader-board: no package for " "$out/build.log"; then
        # The board kit's lines on the credits, naming the board's own folder
        # rather than its copy in the build.
        sed -n "/: the package's copyright file names /,/^loader-board: no package for /p" "$out/build.log" |
            FROM="$src/boards/$slug" TO="$board" awk 'BEGIN { from = ENVIRON["FROM"]; to = ENVIRON["TO"] }
                { line = ""; while ((i = index($0, from)) > 0) { line = line substr($0, 1, i - 1) to; $0 = substr($0, i + length(from)) }
                  print line $0 }' >&2
    else
        tail -n 40 "$out/build.log" >&2
    fi
    echo "build-deb: the package build failed; the whole log is $out/build.log" >&2
    exit 1
}
rm -rf "$src"  # the copy and its build; the log stays
ls "$out"/"$pkg"_*.deb
