#!/bin/sh
# Sets up, builds and runs the intro in a window from its run folder.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
cd build/dist
exec ./loader
