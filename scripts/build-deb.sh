#!/bin/sh
# Builds the Debian package of the intro (dpkg-buildpackage -us -uc -b) from a
# copy of this tree in OUT/src, for the sample board or, with --board DIR, for
# the board folder DIR (the package is then named after it: DIR's name, made
# fit for a package, with -loader). The packages land in OUT.
#
# Usage: scripts/build-deb.sh [--board DIR] OUT
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
board=""
if [ "${1:-}" = --board ]; then
    [ $# -ge 2 ] || { echo "usage: scripts/build-deb.sh [--board DIR] OUT" >&2; exit 2; }
    board=$(cd "$2" && pwd)
    shift 2
fi
[ $# -eq 1 ] || { echo "usage: scripts/build-deb.sh [--board DIR] OUT" >&2; exit 2; }
# What dpkg-buildpackage and the build need, installed when missing.
LOADER_PACKAGE_PACKAGES=1 LOADER_SETUP_ONLY=1 "$root/scripts/setup.sh" >&2
mkdir -p "$1"
out=$(cd "$1" && pwd)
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
    # The board's folder goes into the copy, so the package is built (and its
    # source handed on) with it; names follow the board's.
    slug=$(basename "$board" | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9][^a-z0-9]*/-/g; s/^-*//; s/-*$//')
    pkg=${slug:-board}-loader
    rm -rf "$src/boards/$(basename "$board")"
    cp -r "$board" "$src/boards/"
    echo "boards/$(basename "$board")" > "$src/debian/board"
    title=$(sed -n 's/^name *= *"\(.*\)" *$/\1/p' "$board/board.toml" | head -n 1)
    title=${title:-$pkg}
    sed -i "s/nightfall-loader/$pkg/g; s/NIGHTFALL BBS/$title/g" "$src/debian/control" "$src/debian/changelog"
    # The kit's tools come with the sample's package alone.
    sed -i '/^ The tools for making an intro for another board/d' "$src/debian/control"
    # A voice given as text is spoken at build time.
    if [ -f "$board/speech.txt" ]; then
        sed -i 's/^               scdoc$/               scdoc, espeak-ng, sox/' "$src/debian/control"
    fi
fi
pkg=$(sed -n 's/^Package: //p' "$src/debian/control")

. "$root/scripts/lib.sh"
jobs=$LOADER_JOBS
[ "$jobs" -gt 8 ] && jobs=8
echo "build-deb: building $pkg in $src" >&2
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" dpkg-buildpackage -us -uc -b) \
    > "$out/build.log" 2>&1 || {
    tail -n 40 "$out/build.log" >&2
    echo "build-deb: the package build failed; the whole log is $out/build.log" >&2
    exit 1
}
rm -rf "$src"  # the copy and its build; the log stays
ls "$out"/"$pkg"_*.deb
