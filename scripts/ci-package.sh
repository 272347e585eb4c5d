#!/bin/sh
# Builds the Debian package from this tree and checks it without installing
# it: lintian (no error; every tag it gives is shown), desktop-file-validate,
# appstreamcli, its copyright file and README, and the unpacked tree run from
# its installed paths: the menu entry's command under Xvfb into the start
# screen and the show, and the recorder through a short run. Then a board's
# own package, made with scripts/make-board.sh --deb from a board whose voice
# is speech.txt (its voice installed by make-board.sh when missing), with
# credits and a homepage in its board.toml, gets the same checks and its
# copyright file, README and metainfo are read for the board's own.
set -eu
cd "$(dirname "$0")/.."
. scripts/lib.sh
LOADER_PACKAGE_PACKAGES=1 LOADER_TEST_PACKAGES=1 LOADER_SETUP_ONLY=1 scripts/setup.sh
out=build/package
away=$(mktemp -d)
boards=$(mktemp -d)
trap 'rm -rf "$away" "$boards"' EXIT

# lintian OUT/NAME_*.changes, shown whole and failing on an error.
run_lintian() {
    echo "ci-package: lintian $2"
    status=0
    lintian --fail-on error --info --display-info --tag-display-limit 0 "$1"/"$2"_*.changes \
        >"$1/lintian.txt" 2>&1 || status=$?
    grep -v "running with root privileges" "$1/lintian.txt" || echo "ci-package: lintian gives no tag"
    [ "$status" -eq 0 ] || { echo "ci-package: lintian reports an error" >&2; exit 1; }
}

# unpacked DEB ROOT: the package unpacked into ROOT (made anew), its menu
# entry and metainfo validated.
unpacked() {
    rm -rf "$2"
    dpkg-deb -x "$1" "$2"
    echo "ci-package: desktop-file-validate, appstreamcli"
    desktop-file-validate "$2"/usr/share/applications/*.desktop
    appstreamcli validate --no-net "$2"/usr/share/metainfo/*.metainfo.xml
}

# has FILE TEXT: FILE holds the line TEXT.
has() {
    grep -qxF -- "$2" "$1" || { echo "ci-package: $1 lacks the line: $2" >&2; exit 1; }
}

# records ROOT: the package's recorder, run from a folder outside the tree so
# nothing can come from it, finds its module and leaves nothing behind.
records() {
    recorder=""
    for f in "$1"/usr/bin/*-record; do
        [ -x "$f" ] && { recorder=$f; break; }
    done
    [ -n "$recorder" ] || { echo "ci-package: no recorder in the package" >&2; exit 1; }
    echo "ci-package: $recorder from $away"
    (cd "$away" && "$recorder" --keys F10@1,ESC@20+3,ENTER@25 --trace trace.txt --max-seconds 40)
    if grep -q "File format error" "$away/trace.txt"; then
        echo "ci-package: the installed recorder did not find its module" >&2
        exit 1
    fi
    [ -z "$(find "$away" -mindepth 1 ! -path "$away/trace.txt")" ] || { echo "ci-package: files left in $away" >&2; exit 1; }
    rm -f "$away/trace.txt"
}

scripts/build-deb.sh "$out" >/dev/null
pkg=$(sed -n 's/^Package: //p' debian/control)
deb=$(ls "$out/${pkg}"_*.deb)
echo "ci-package: built $deb"
run_lintian "$out" "$pkg"
root=$out/root
unpacked "$deb" "$root"
root=$(cd "$root" && pwd)
# The sample's credits, and no home page it does not have.
doc=$root/usr/share/doc/$pkg
has "$doc/copyright" "Files: boards/nightfall/*"
has "$doc/copyright" "License: CC0-1.0"
if grep -q "<url\|<screenshots" "$root"/usr/share/metainfo/*.metainfo.xml; then
    echo "ci-package: the sample's metainfo names a home page" >&2
    exit 1
fi
records "$root"

echo "ci-package: the menu entry's command under Xvfb"
if [ ! -x build/tests/window/window_tests ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$LOADER_JOBS" --target window_tests >/dev/null
fi
(cd "$away" && LOADER_INSTALLED_ROOT="$root" "$OLDPWD/build/tests/window/window_tests" \
    --gtest_filter='WindowThroughLauncher.TheMenuEntrysCommandOfAnInstalledTreeStartsTheIntro' --gtest_brief=1)

# A board of its own: the sample's files with a voice to speak, credits of
# its own and a home page whose & the metainfo must escape.
echo "ci-package: a board's own package"
board="$boards/CI Board"
cp -R boards/nightfall "$board"
rm "$board/speech.wav"
echo "Call the C I board, open all night." > "$board/speech.txt"
sed -i 's/^name = .*/name = "CI BOARD"\nhomepage = "https:\/\/ci-board.example\/a\&b\/"/; s/^voice = .*/voice = "2026 Ann Speaker"/; s/^voice-licence = .*/voice-licence = "CC-BY-4.0"/' \
    "$board/board.toml"
board_build=$(pwd)/$out/board-build
LOADER_BOARD_BUILD=$board_build scripts/make-board.sh --deb "$board" >/dev/null
board_deb=$board_build/deb/ci-board-loader_1.0.0_amd64.deb
echo "ci-package: built $board_deb"
run_lintian "$board_build/deb" ci-board-loader
board_root=$out/board-root
unpacked "$board_deb" "$board_root"
board_root=$(cd "$board_root" && pwd)
doc=$board_root/usr/share/doc/ci-board-loader
has "$doc/copyright" "Files: boards/ci-board/speech.txt"
has "$doc/copyright" "Copyright: 2026 Ann Speaker"
has "$doc/README" "CI BOARD loader"
has "$doc/README" "The voice (speech.txt): 2026 Ann Speaker; CC-BY-4.0"
has "$board_root/usr/share/metainfo/ci-board-loader.metainfo.xml" \
    '  <url type="homepage">https://ci-board.example/a&amp;b/</url>'
[ ! -e "$doc/README.md" ] || { echo "ci-package: the board's package has the sample's README" >&2; exit 1; }
records "$board_root"
echo "ci-package: passed"
