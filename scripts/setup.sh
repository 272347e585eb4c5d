#!/bin/sh
# Installs what the build needs (Debian packages) and builds into build/
# (the preset release). Idempotent: installs only what is missing, rebuilds
# only what changed. More packages on request:
#   LOADER_TEST_PACKAGES=1   what the tests use (X server, X test client, players, shellcheck)
#   LOADER_FUZZ_PACKAGES=1   clang 14 and its fuzzer runtime (scripts/ci-fuzz.sh, ci-compilers.sh)
#   LOADER_WEB_PACKAGES=1    emscripten and the browser test (scripts/build-web.sh, ci-web.sh)
#   LOADER_PACKAGE_PACKAGES=1  the Debian package's build and checks (build-deb.sh, ci-package.sh)
#   LOADER_SETUP_ONLY=1      packages only, no build (for the CI scripts' own builds)
set -eu
cd "$(dirname "$0")/.."
. scripts/lib.sh

PACKAGES="g++ cmake make pkg-config libsdl2-dev libx11-dev libxext-dev libxmp-dev libgtest-dev libbenchmark-dev \
libpng-dev zlib1g-dev libcli11-dev libxxhash-dev console-data"
PACKAGES="$PACKAGES libtomlplusplus-dev scdoc"
# The kit's brotli copies of a board's page.
PACKAGES="$PACKAGES libbrotli-dev"
# loader-record --video: FFmpeg's libraries.
PACKAGES="$PACKAGES libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev"
if [ "${LOADER_TEST_PACKAGES:-0}" = 1 ]; then
    PACKAGES="$PACKAGES xvfb xauth libxtst-dev openbox xdotool openmpt123 ansilove dpkg-dev shellcheck"
    # The installed completion, driven by bash-completion itself.
    PACKAGES="$PACKAGES bash-completion"
    # ffprobe and ffmpeg look at the recorder's video files.
    PACKAGES="$PACKAGES ffmpeg"
fi
if [ "${LOADER_FUZZ_PACKAGES:-0}" = 1 ]; then
    PACKAGES="$PACKAGES clang-14 libclang-rt-14-dev"
fi
# The Debian package (scripts/build-deb.sh) and its checks (scripts/ci-package.sh).
if [ "${LOADER_PACKAGE_PACKAGES:-0}" = 1 ]; then
    PACKAGES="$PACKAGES build-essential dpkg-dev debhelper pkgconf lintian desktop-file-utils appstream"
fi
# The page and its browser test; npm comes with some nodejs builds.
if [ "${LOADER_WEB_PACKAGES:-0}" = 1 ]; then
    PACKAGES="$PACKAGES emscripten nodejs node-acorn dpkg-dev make chromium firefox-esr brotli"
    # The voice of the page that makes a board: espeak-ng's data compiled on
    # this machine, and its shaping held to sox's.
    PACKAGES="$PACKAGES gcc sox"
    command -v npm >/dev/null 2>&1 || PACKAGES="$PACKAGES npm"
fi
# shellcheck disable=SC2086
loader_install $PACKAGES

[ "${LOADER_SETUP_ONLY:-0}" = 1 ] && exit 0
cmake --preset release >/dev/null
cmake --build --preset release -j "$LOADER_JOBS"
