#!/bin/sh
# Runs the board in this folder in the intro's window. Its loader is the
# board (its data block, picture and speech) without a program of its own,
# as the make page writes it: start.sh puts the program of an installed
# intro before it, in a private run folder with apocalyp.669, runs it there,
# and removes the folder when the intro ends.
#   sh start.sh              the intro in a window
#   sh start.sh --make FILE  writes the whole program file to FILE, runs nothing
# The program comes from the installed intro (the Debian package
# nightfall-loader), or from LOADER_PROGRAM=FILE, any built program file of
# the intro (a source tree's build/dist/loader).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
make_to=""
if [ "${1:-}" = --make ]; then
  [ -n "${2:-}" ] || { echo "start.sh: --make needs the file to write" >&2; exit 2; }
  make_to=$2
fi

program=${LOADER_PROGRAM:-}
if [ -z "$program" ]; then
  for p in /usr/libexec/nightfall-loader/loader /usr/lib/nightfall-loader/loader; do
    if [ -f "$p" ]; then
      program=$p
      break
    fi
  done
fi
if [ -z "$program" ] || [ ! -f "$program" ]; then
  echo "start.sh: no intro to take the program from: install the intro (its Debian package, nightfall-loader)," \
    "or give a built program file with LOADER_PROGRAM=FILE" >&2
  exit 1
fi

# A program file is the program, the board's data block, then the tail (the
# picture and the speech module, 131608 bytes); the block's trailer, the 12
# bytes before the tail, holds its length (4 bytes, little-endian) and
# LDRBLOCK.
tail=131608
size=$(wc -c < "$program")
trailer=$((size - tail - 12))
if [ "$trailer" -lt 0 ] || [ "$(dd if="$program" bs=1 skip=$((trailer + 4)) count=8 2>/dev/null)" != LDRBLOCK ]; then
  echo "start.sh: $program is no program file of the intro" >&2
  exit 1
fi
# shellcheck disable=SC2046 # the four numbers od prints
set -- $(od -An -tu1 -j "$trailer" -N4 "$program")
block=$(($1 + 256 * $2 + 65536 * $3 + 16777216 * $4))
proper=$((size - tail - block))

if [ -n "$make_to" ]; then
  { head -c "$proper" "$program"; cat "$here/loader"; } > "$make_to"
  chmod +x "$make_to"
  exit 0
fi
run=$(mktemp -d "${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/board-loader.XXXXXX")
trap 'rm -rf "$run"' EXIT
trap 'exit 130' INT TERM HUP
{ head -c "$proper" "$program"; cat "$here/loader"; } > "$run/loader"
chmod +x "$run/loader"
cp "$here/apocalyp.669" "$run/"
cd "$run"
./loader
