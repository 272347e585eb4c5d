#!/bin/sh
# Builds the page (scripts/build-web.sh) and serves build/web/ on 127.0.0.1
# with Python's http.server; prints the address. PORT=8000 by default.
# LOADER_NATIVE_BUILD=build/boards/NAME serves that board's page.
# Add a key script to the address for demos and kiosks:
#   http://127.0.0.1:8000/index.html#keys=F10@1,ESC@40+3
set -eu
cd "$(dirname "$0")/.."
scripts/build-web.sh
port=${PORT:-8000}
echo "Serving the intro at http://127.0.0.1:$port/index.html (Ctrl+C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "${LOADER_NATIVE_BUILD:-build}/web"
