#!/bin/sh
# Builds the Debian package of the intro of the sample board, with its
# recorder and the board kit (dpkg-buildpackage -us -uc -b), from a copy of
# this tree in OUT/src. The package lands in OUT. --prepare only makes
# OUT/src and prints its path: no package is installed, nothing is built.
# Another board's package is made by the kit from the built programs, with no
# build: loader-board deb DIR (scripts/make-board.sh --deb DIR).
#
# Usage: scripts/build-deb.sh [--prepare] OUT
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib.sh"
usage() {
    echo "usage: scripts/build-deb.sh [--prepare] OUT" >&2
    exit 2
}
prepare=0
while [ $# -gt 1 ]; do
    case $1 in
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

if [ "$prepare" = 1 ]; then
    echo "$src"
    exit 0
fi
pkg=$(sed -n 's/^Package: //p' "$src/debian/control")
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
    tail -n 40 "$out/build.log" >&2
    echo "build-deb: the package build failed; the whole log is $out/build.log" >&2
    exit 1
}
rm -rf "$src"  # the copy and its build; the log stays
ls "$out"/"$pkg"_*.deb
