#!/bin/sh
# Speaks a line of text into a speech sample (8-bit signed raw) with
# espeak-ng and sox (Debian packages espeak-ng, sox): a low male voice, band
# limited to 1.8 kHz so it stays clear at a 4000 Hz output, compressed and
# levelled, resampled to 10463 Hz (the rate period 339 plays at on a PAL
# Amiga clock, 3546895 / 339), 8-bit signed, padded with silence to 65500
# bytes. The words must end by 6.0 s.
#
# Usage: make_speech.sh TEXT_FILE OUT_RAW (the board kit runs it for a board with speech.txt)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
text=${1:-$here/speech.txt}
out=${2:?usage: make_speech.sh TEXT_FILE OUT_RAW}
rate=10463
bytes=65500
limit_s=6.0

for tool in espeak-ng sox; do
    command -v "$tool" >/dev/null 2>&1 || { echo "make_speech: $tool not found (apt-get install $tool)" >&2; exit 1; }
done
[ -r "$text" ] || { echo "make_speech: cannot read $text" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM

# en-us, third male variant, pitch lowered, a little slower than the default.
espeak-ng -v en-us+m3 -p 28 -s 152 -g 2 -f "$text" -w "$tmp/voice.wav"

# Leading and trailing silence off, then the tone of the line: a deeper voice,
# no rumble, nothing above 1.8 kHz, evened out and brought near full scale.
sox -D "$tmp/voice.wav" "$tmp/shaped.wav" \
    silence 1 0.01 0.5% reverse silence 1 0.01 0.5% reverse \
    gain -8 pitch -150 highpass 110 lowpass 1800 lowpass 1800 \
    compand 0.005,0.15 -60,-60,-30,-18,-12,-8,0,-3 0 -90 0.02 \
    rate -v $rate gain -n -1 pad 0.12 0

words_s=$(sox --i -D "$tmp/shaped.wav")
if ! awk -v d="$words_s" -v l="$limit_s" 'BEGIN { exit !(d <= l) }'; then
    echo "make_speech: the words last $words_s s, more than $limit_s s; shorten $text" >&2
    exit 1
fi

sox -D "$tmp/shaped.wav" -t raw -r $rate -c 1 -b 8 -e signed-integer "$tmp/voice.raw"
# Silence (0 in signed 8 bit) after the words, up to the sample's length.
{ cat "$tmp/voice.raw"; head -c $bytes /dev/zero; } | head -c $bytes > "$tmp/speech.raw"
size=$(wc -c < "$tmp/speech.raw")
[ "$size" -eq $bytes ] || { echo "make_speech: made $size bytes, $bytes expected" >&2; exit 1; }
mv "$tmp/speech.raw" "$out.part" && mv "$out.part" "$out"
echo "make_speech: $out, words end at $words_s s"
