#!/bin/sh
# Builds the Debian package from this tree and checks it without installing
# it: lintian (no error; every tag it gives is shown), desktop-file-validate,
# appstreamcli, and the unpacked tree run from its installed paths: the menu
# entry's command under Xvfb into the start screen and the show, and the
# recorder through a short run.
set -eu
cd "$(dirname "$0")/.."
. scripts/lib.sh
LOADER_PACKAGE_PACKAGES=1 LOADER_TEST_PACKAGES=1 LOADER_SETUP_ONLY=1 scripts/setup.sh
out=build/package
scripts/build-deb.sh "$out" >/dev/null
pkg=$(sed -n 's/^Package: //p' debian/control)
deb=$(ls "$out/${pkg}"_*.deb)
echo "ci-package: built $deb"

echo "ci-package: lintian"
status=0
lintian --fail-on error --info --display-info --tag-display-limit 0 "$out"/"${pkg}"_*.changes \
    >"$out/lintian.txt" 2>&1 || status=$?
grep -v "running with root privileges" "$out/lintian.txt" || echo "ci-package: lintian gives no tag"
[ "$status" -eq 0 ] || { echo "ci-package: lintian reports an error" >&2; exit 1; }

root=$out/root
rm -rf "$root"
dpkg-deb -x "$deb" "$root"
echo "ci-package: desktop-file-validate, appstreamcli"
desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml

# Run from a folder outside the tree, so nothing can come from it.
away=$(mktemp -d)
trap 'rm -rf "$away"' EXIT
root=$(cd "$root" && pwd)
# The sample's package has loader-record, a board's NAME-loader-record.
recorder=""
for f in "$root"/usr/bin/*-record; do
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

echo "ci-package: the menu entry's command under Xvfb"
if [ ! -x build/tests/window/window_tests ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release -j "$LOADER_JOBS" --target window_tests >/dev/null
fi
(cd "$away" && LOADER_INSTALLED_ROOT="$root" "$OLDPWD/build/tests/window/window_tests" \
    --gtest_filter='WindowThroughLauncher.TheMenuEntrysCommandOfAnInstalledTreeStartsTheIntro' --gtest_brief=1)
echo "ci-package: passed"
