#!/bin/sh
# Makes the data the page's espeak-ng speaks English with, from Debian's
# espeak-ng source tree SOURCE, into the folder OUT/espeak-ng-data and packed
# into one file, OUT/espeak-ng.data: the phoneme tables of
# the base and English (the table en, which UK English speaks with, and en-us)
# with the sounds they use, the intonations, the English dictionary from its
# rules and word list (without its emoji names), the voices en and en-US and
# the variant f3. Compiled by espeak-ng's own compilers, built here for this
# machine (espeak-ng-data.c). Quick when OUT already holds the data of that
# source: it is made once.
#
# The packed file is a line "espeak-ng-data NAME:BYTES NAME:BYTES ..." (the
# paths inside the data folder) and then the files' bytes in that order;
# web/make/voice.js unpacks it into the module's file system.
#   espeak-ng-data.sh SOURCE OUT
set -eu
src=${1:?usage: espeak-ng-data.sh SOURCE OUT}
out=${2:?usage: espeak-ng-data.sh SOURCE OUT}
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$src" && pwd)
if [ ! -f "$src/phsource/phonemes" ] || [ ! -f "$src/src/libespeak-ng/speech.c" ]; then
  echo "espeak-ng-data: $src is no espeak-ng source tree" >&2
  exit 1
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
stamp="$(cat "$src/.debian-version" 2>/dev/null || echo unknown) $(cat "$here/espeak-ng-data.sh" "$here/espeak-ng-data.c" "$here/espeak-ng-config.h" | cksum)"
if [ -f "$out/espeak-ng.data" ] && [ -f "$out/espeak-ng-data/.made" ] && [ "$(cat "$out/espeak-ng-data/.made")" = "$stamp" ]; then
  exit 0
fi

cc=${CC_FOR_BUILD:-cc}
command -v "$cc" >/dev/null 2>&1 || { echo "espeak-ng-data: no C compiler for this machine ($cc)" >&2; exit 1; }
work=$out/work
rm -rf "$work" "$out/espeak-ng-data" "$out/espeak-ng.data"
mkdir -p "$work/phsource" "$work/dictsource" "$work/espeak-ng-data/lang/gmw" "$work/espeak-ng-data/voices/!v"

# The compilers, as the library's own sources build them (no sound output,
# no mbrola, no Klatt voices: none of that is compiled data).
set --
for f in "$src"/src/ucd-tools/src/*.c "$src"/src/libespeak-ng/*.c; do
  case $f in
    */klatt.c | */sPlayer.c | */mbrowrap.c | */espeak_command.c | */event.c | */fifo.c) ;;
    *) set -- "$@" "$f" ;;
  esac
done
mkdir -p "$work/include"
cp "$here/espeak-ng-config.h" "$work/include/config.h"
"$cc" -O1 -w -o "$work/compile-data" -I"$work/include" -I"$src/src/include" -I"$src/src/ucd-tools/src/include" \
  -I"$src/src/libespeak-ng" "$here/espeak-ng-data.c" "$@" -lm

# The master phoneme file up to its other languages' tables, then English's.
for f in "$src"/phsource/*; do
  [ "$(basename "$f")" = phonemes ] || ln -s "$f" "$work/phsource/"
done
sed '/^\/\/ \*\*\* Tables extending base1/,$d' "$src/phsource/phonemes" > "$work/phsource/phonemes"
printf '%s\n' "phonemetable en base1" "include ph_english" "" "phonemetable en-us en" "include ph_english_us" \
  >> "$work/phsource/phonemes"
cp "$src/dictsource/en_rules" "$src/dictsource/en_list" "$work/dictsource/"
cp "$src/espeak-ng-data/lang/gmw/en" "$src/espeak-ng-data/lang/gmw/en-US" "$work/espeak-ng-data/lang/gmw/"
cp "$src/espeak-ng-data/voices/!v/f3" "$work/espeak-ng-data/voices/!v/"

# Setting the voice to compile its dictionary says that its dictionary is not
# there yet: that line is left out of what a failure shows.
"$work/compile-data" "$work" 2> "$work/compile.log" || {
  grep -v "^Can't read dictionary file" "$work/compile.log" >&2
  exit 1
}
files="phontab phonindex phondata intonations en_dict lang/gmw/en lang/gmw/en-US voices/!v/f3"
for f in $files; do
  [ -s "$work/espeak-ng-data/$f" ] || { echo "espeak-ng-data: $f was not made" >&2; exit 1; }
done
rm -f "$work/espeak-ng-data/phondata-manifest"
{
  printf 'espeak-ng-data'
  for f in $files; do printf ' %s:%s' "$f" "$(wc -c < "$work/espeak-ng-data/$f" | tr -d ' ')"; done
  printf '\n'
  for f in $files; do cat "$work/espeak-ng-data/$f"; done
} > "$work/espeak-ng.data"
mv "$work/espeak-ng-data" "$out/espeak-ng-data.part"
mv "$work/espeak-ng.data" "$out/espeak-ng.data"
rm -rf "$work"
mv "$out/espeak-ng-data.part" "$out/espeak-ng-data"
echo "$stamp" > "$out/espeak-ng-data/.made"
