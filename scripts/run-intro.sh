#!/bin/sh
# Sets up, builds what the intro needs (quietly, one line of progress) and
# opens it in a window through its start command, from the folder this was
# started in: Ctrl+F5 screenshots land there.
set -eu
here=$(pwd)
cd "$(dirname "$0")/.."
. scripts/lib.sh
LOADER_SETUP_ONLY=1 scripts/setup.sh
cmake --preset release >/dev/null
log=build/run-intro.log
# The build's output goes to the log; a terminal sees its progress on one line.
{ cmake --build build -j "$LOADER_JOBS" --target loader 2>&1; echo "$?" > "$log.rc"; } |
    awk -v logfile="$log" -v tty="$([ -t 2 ] && echo 1 || echo 0)" '
        { print > logfile }
        tty == 1 && match($0, /^\[ *[0-9]+%\]|^\[[0-9]+\/[0-9]+\]/) {
            printf "\rrun-intro: building the intro %s ", substr($0, RSTART, RLENGTH) > "/dev/stderr"
        }
        END { if (tty == 1) printf "\r%60s\r", "" > "/dev/stderr" }'
if [ "$(cat "$log.rc")" != 0 ]; then
    tail -n 30 "$log" >&2
    echo "run-intro: the build failed; the whole output is in $log" >&2
    exit 1
fi
rm -f "$log.rc"
# The start command, named after the board (nightfall-loader for the sample).
launcher=""
for f in build/dist/*-loader; do
    [ -x "$f" ] && { launcher=$(pwd)/$f; break; }
done
[ -n "$launcher" ] || { echo "run-intro: no start command in build/dist" >&2; exit 1; }
cd "$here"
exec "$launcher"
