#!/bin/sh
# Installs what the build needs (Debian packages) and builds into build/.
# With LOADER_TEST_PACKAGES=1 it also installs what the tests use.
# Idempotent: installs only what is missing, rebuilds only what changed.
set -eu
cd "$(dirname "$0")/.."

PACKAGES="g++ cmake make pkg-config libsdl2-dev libxmp-dev libgtest-dev libbenchmark-dev \
libpng-dev zlib1g-dev libcli11-dev libxxhash-dev console-data"
PACKAGES="$PACKAGES libtomlplusplus-dev scdoc"
# loader-record --video: FFmpeg's libraries.
PACKAGES="$PACKAGES libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev"
if [ "${LOADER_TEST_PACKAGES:-0}" = 1 ]; then
    PACKAGES="$PACKAGES xvfb xauth libx11-dev libxtst-dev openmpt123 ansilove dpkg-dev"
    # ffprobe and ffmpeg look at the recorder's video files.
    PACKAGES="$PACKAGES ffmpeg"
fi
# The Debian package (scripts/build-deb.sh) and its checks (scripts/ci-package.sh).
if [ "${LOADER_PACKAGE_PACKAGES:-0}" = 1 ]; then
    PACKAGES="$PACKAGES build-essential dpkg-dev debhelper pkgconf lintian desktop-file-utils appstream"
fi
# The page (scripts/build-web.sh) and its browser test; npm comes with some nodejs builds.
if [ "${LOADER_WEB_PACKAGES:-0}" = 1 ]; then
    PACKAGES="$PACKAGES emscripten nodejs node-acorn dpkg-dev make chromium firefox-esr brotli"
    command -v npm >/dev/null 2>&1 || PACKAGES="$PACKAGES npm"
fi

missing=""
for p in $PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
    # shellcheck disable=SC2086
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
fi

# LOADER_SETUP_ONLY=1: packages only, no build (for the CI scripts' own builds).
[ "${LOADER_SETUP_ONLY:-0}" = 1 ] && exit 0
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
