#!/bin/sh
# Builds the Debian package from this tree and checks it without installing
# it: lintian (no error; every tag it gives is shown), desktop-file-validate,
# appstreamcli, its copyright file and README, and the unpacked tree run from
# its installed paths: the menu entry's command under Xvfb into the start
# screen and the show, and the recorder through a short run. Then a board's
# own package, made with scripts/make-board.sh --deb (the tree's kit) from a
# board whose voice is speech.txt (its voice installed by make-board.sh when
# missing), with credits and a homepage in its board.toml, gets the same
# checks and its copyright file, README and metainfo are read for the
# board's own.
#
# Last, the sample's package is installed into this machine (with sudo when
# not root; purged again at the end unless it was installed before), and a
# board is made with it alone, as a sysop would: from a folder outside the
# tree, with nothing of the tree on PATH and every compiler and build tool a
# stub that fails the step when called, the installed loader-board new,
# the board edited, loader-board make, loader-record (shots that must be the
# board's own, a WAV), loader-board deb, lintian, and the package unpacked,
# then installed beside the kit's (and purged), its menu entry's command
# started under Xvfb each time.
set -eu
cd "$(dirname "$0")/.."
. scripts/lib.sh
LOADER_PACKAGE_PACKAGES=1 LOADER_TEST_PACKAGES=1 LOADER_SETUP_ONLY=1 scripts/setup.sh
out=build/package
away=$(mktemp -d)
boards=$(mktemp -d)
trap 'rm -rf "$away" "$boards"' EXIT

fail() {
    echo "ci-package: $*" >&2
    exit 1
}

# lintian FILE (a .changes or a .deb), shown whole and failing on an error.
run_lintian() {
    echo "ci-package: lintian $(basename "$1")"
    status=0
    lintian --fail-on error --info --display-info --tag-display-limit 0 "$1" >"$1.lintian.txt" 2>&1 || status=$?
    grep -v "running with root privileges" "$1.lintian.txt" || echo "ci-package: lintian gives no tag"
    [ "$status" -eq 0 ] || fail "lintian reports an error"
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
    grep -qxF -- "$2" "$1" || fail "$1 lacks the line: $2"
}

# records ROOT: the package's recorder, run from a folder outside the tree so
# nothing can come from it, finds its module and leaves nothing behind.
records() {
    recorder=""
    for f in "$1"/usr/bin/*-record; do
        [ -x "$f" ] && { recorder=$f; break; }
    done
    [ -n "$recorder" ] || fail "no recorder in the package"
    echo "ci-package: $recorder from $away"
    (cd "$away" && "$recorder" --keys F10@1,ESC@20+3,ENTER@25 --trace trace.txt --max-seconds 40)
    if grep -q "File format error" "$away/trace.txt"; then
        fail "the installed recorder did not find its module"
    fi
    [ -z "$(find "$away" -mindepth 1 ! -path "$away/trace.txt")" ] || fail "files left in $away"
    rm -f "$away/trace.txt"
}

# starts ROOT NAME TITLE: the menu entry's command of the package NAME
# unpacked into ROOT, started under Xvfb from a folder outside the tree,
# shows a window of the board's title, speaks after F10 in a private run
# folder holding the module, and leaves nothing behind when ended.
starts() {
    exec_line=$(sed -n 's/^Exec=//p' "$1/usr/share/applications/$2.desktop")
    [ "${exec_line%% *}" = "$2" ] || fail "the menu entry starts $exec_line, not $2"
    runtime=$(mktemp -d)
    echo "ci-package: $1/usr/bin/$exec_line under Xvfb"
    status=0
    # shellcheck disable=SC2016
    (cd "$away" && XDG_RUNTIME_DIR=$runtime timeout 60 xvfb-run -a sh -c '
        "$1"/usr/bin/$2 &
        pid=$!
        xdotool search --sync --name "^$3\$" >/dev/null
        xdotool key F10
        spoke=0
        for i in $(seq 100); do
            ls "$4"/*/shit.mod >/dev/null 2>&1 && { spoke=1; break; }
            sleep 0.1
        done
        ls "$4"/*/apocalyp.669 >/dev/null 2>&1 || spoke=0
        kill "$pid"
        wait "$pid" || true
        [ "$spoke" = 1 ]' sh "$1" "$exec_line" "$3" "$runtime") || status=$?
    left=$(find "$runtime" -mindepth 1 -maxdepth 1 ! -name pulse)
    rm -rf "$runtime"
    [ "$status" -eq 0 ] || fail "$2 showed no window titled '$3', or did not speak in a private folder with its module"
    [ -z "$left" ] || fail "$2 left its private run folder: $left"
}

scripts/build-deb.sh "$out" >/dev/null
pkg=$(sed -n 's/^Package: //p' debian/control)
deb=$(ls "$out/${pkg}"_*.deb)
echo "ci-package: built $deb"
run_lintian "$(ls "$out/${pkg}"_*.changes)"
root=$out/root
unpacked "$deb" "$root"
root=$(cd "$root" && pwd)
# The sample's credits, and no home page it does not have.
doc=$root/usr/share/doc/$pkg
has "$doc/copyright" "Files: boards/nightfall/*"
has "$doc/copyright" "License: CC0-1.0"
if grep -q "<url\|<screenshots" "$root"/usr/share/metainfo/*.metainfo.xml; then
    fail "the sample's metainfo names a home page"
fi
# The kit's templates and sample board, for an installed loader-board.
for f in templates/desktop.in templates/metainfo.xml.in templates/intro.6.in sample/board.toml; do
    [ -f "$root/usr/share/$pkg/$f" ] || fail "the package lacks usr/share/$pkg/$f"
done
records "$root"

echo "ci-package: the menu entry's command under Xvfb"
if [ ! -x build/tests/window/window_tests ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$LOADER_JOBS" --target window_tests >/dev/null
fi
(cd "$away" && LOADER_INSTALLED_ROOT="$root" "$OLDPWD/build/tests/window/window_tests" \
    --gtest_filter='WindowThroughLauncher.TheMenuEntrysCommandOfAnInstalledTreeStartsTheIntro' --gtest_brief=1)

# A board of its own, made with the tree's kit: the sample's files with a
# voice to speak, credits of its own and a home page whose & the metainfo
# must escape.
echo "ci-package: a board's own package, by make-board.sh --deb"
board="$boards/CI Board"
cp -R boards/nightfall "$board"
rm "$board/speech.wav"
echo "Call the C I board, open all night." > "$board/speech.txt"
sed -i 's/^name = .*/name = "CI BOARD"\nhomepage = "https:\/\/ci-board.example\/a\&b\/"/; s/^voice = .*/voice = "2026 Ann Speaker"/; s/^voice-licence = .*/voice-licence = "CC-BY-4.0"/' \
    "$board/board.toml"
board_build=$(pwd)/$out/board-build
LOADER_BOARD_BUILD=$board_build scripts/make-board.sh --deb "$board" >/dev/null
board_deb=$(ls "$board_build"/deb/ci-board-loader_*.deb)
echo "ci-package: made $board_deb"
run_lintian "$board_deb"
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
[ ! -e "$doc/README.md" ] || fail "the board's package has the sample's README"
starts "$board_root" ci-board-loader "CI BOARD loader"

# The installed package alone.
echo "ci-package: $deb installed; a board made with it alone"
started=$(date +%s.%N)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
installed_before=0
dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" && installed_before=1
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --reinstall --no-install-recommends \
    "$(pwd)/$deb" >/dev/null
[ "$installed_before" = 1 ] ||
    trap 'rm -rf "$away" "$boards"; $sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q "$pkg" >/dev/null' EXIT
sysop=$boards/sysop
stubs=$sysop/stubs
mkdir -p "$stubs"
for tool in cc gcc g++ c++ clang clang++ cmake make emcc; do
    # shellcheck disable=SC2016
    printf '#!/bin/sh\necho "ci-package: $0 was called ($*): no compiler may be" >&2\necho "$0 $*" >> %s\nexit 1\n' \
        "$sysop/compilers-called" > "$stubs/$tool"
    chmod +x "$stubs/$tool"
done
(
    cd "$sysop"
    PATH=$stubs:/usr/sbin:/usr/bin:/sbin:/bin
    export PATH
    [ "$(command -v loader-board)" = /usr/bin/loader-board ] || fail "loader-board is not the installed one"
    loader-board new boards/mine --name "MINE BBS" >/dev/null
    # A page of its own, and its credits for the pages and screens.
    sed -i '4s/.*/CALL MINE/' boards/mine/pages.txt
    sed -i 's/^# pages = .*/pages = "2027 Mine Sysop"/; s/^# pages-licence = .*/pages-licence = "CC-BY-4.0"/;
        s/^# screens = .*/screens = "2027 Mine Sysop"/; s/^# screens-licence = .*/screens-licence = "CC0-1.0"/' \
        boards/mine/board.toml
    loader-board make boards/mine >/dev/null
    [ -x boards/mine-loader/mine-loader ] || fail "loader-board make wrote no start command"
    echo "ci-package: loader-record --program boards/mine-loader/loader"
    shots="--keys F10@1,ESC@16+3,ENTER@24 --max-seconds 30"
    # shellcheck disable=SC2086
    loader-record --program boards/mine-loader/loader $shots --shot 0.5:form.png --shot 13:show.png --wav run.wav
    # shellcheck disable=SC2086
    loader-record $shots --shot 0.5:sample-form.png --shot 13:sample-show.png --wav sample.wav
    # The shots show the board's own screen and page; it took the sample's
    # voice and music, so it sounds as the sample does.
    for shot in form show; do
        [ "$(head -c 8 "$shot.png" | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] || fail "$shot.png is no PNG"
        ! cmp -s "$shot.png" "sample-$shot.png" || fail "the board's $shot shot is the sample's"
    done
    if [ "$(head -c 4 run.wav)" != RIFF ] || [ "$(stat -c %s run.wav)" -lt 100000 ] || ! cmp -s run.wav sample.wav; then
        fail "run.wav is not the sound of the run"
    fi
    loader-board deb boards/mine out >/dev/null
    mine_deb=$(ls out/mine-loader_*.deb)
    run_lintian "$sysop/$mine_deb"
    unpacked "$mine_deb" root
    has root/usr/share/doc/mine-loader/copyright "Copyright: 2027 Mine Sysop"
    starts "$sysop/root" mine-loader "MINE BBS loader"
    # Installed beside the kit's package, it starts from the system's folders.
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$sysop/$mine_deb" >/dev/null
    status=0
    (starts "" mine-loader "MINE BBS loader") || status=$?
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q mine-loader >/dev/null
    [ "$status" -eq 0 ] || exit "$status"
)
[ ! -e "$sysop/compilers-called" ] || fail "a compiler was called: $(cat "$sysop/compilers-called")"
echo "ci-package: the package installed, and a board made, recorded and packaged with it alone, in" \
    "$(awk -v from="$started" -v to="$(date +%s.%N)" 'BEGIN { printf "%.1f", to - from }') s"
echo "ci-package: passed"
