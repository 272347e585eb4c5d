#!/bin/sh
# Builds the page (scripts/build-web.sh) and serves build/web/ on 127.0.0.1,
# each file's pre-compressed copy where the browser takes it
# (scripts/serve-web.mjs); prints the address. PORT=8000 by default.
# A board's page made by loader-board page is served the same way:
#   node scripts/serve-web.mjs OUT
# Add a key script to the address for demos and kiosks:
#   http://127.0.0.1:8000/index.html#keys=F10@1,ESC@40+3
set -eu
cd "$(dirname "$0")/.."
scripts/build-web.sh
exec node scripts/serve-web.mjs build/web "${PORT:-8000}"
