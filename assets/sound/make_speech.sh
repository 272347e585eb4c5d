#!/bin/sh
# Speaks a line of text into a speech sample (8-bit signed raw at 10463 Hz,
# the rate period 339 plays at on a PAL Amiga clock, 3546895 / 339), padded
# with silence to 65500 bytes (6.26 s).
#
# The voice is festival's US English HTS voice cmu_us_slt_arctic_hts (Debian
# packages festival and festvox-us-slt-hts) at its own pitch; without it,
# espeak-ng's en-us with a female variant. LOADER_VOICE=festival or
# LOADER_VOICE=espeak-ng takes that voice alone, and fails when it is not
# installed, so the voice does not depend on what else the machine has (the
# scripts that build a board, and a board's package build, set it). sox
# (Debian package sox) shapes the line and paces it so the words end at
# 6.0 s, just before the mouth stops moving and 0.26 s before the sample ends.
#
# One sample serves every mixing rate. The consonants (3 to 5 kHz) are lifted
# about 10 dB over a gentle 3 dB treble cut, the brightness an 8-bit sample of
# the period had: at 16000 Hz and up they carry the words, and the player's
# images of them (it mixes without a filter) stand in for the hiss above the
# sample's 5.2 kHz. At a 4000 Hz output the part above 2 kHz folds back some
# 13 dB under the voice.
#
# Usage: make_speech.sh TEXT_FILE OUT_RAW (the board kit runs it for a board
# with speech.txt). It says on its standard output which voice spoke.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
text=${1:-$here/speech.txt}
out=${2:?usage: make_speech.sh TEXT_FILE OUT_RAW}
rate=10463
bytes=65500
lead_s=0.25     # silence before the first word (as the board kit keeps it)
words_s=5.75    # from the first word's start to the last word's end
slowest=0.7     # pacing limits, as speaking rates of the natural pace
fastest=1.25

command -v sox >/dev/null 2>&1 || { echo "make_speech: sox not found (apt-get install sox)" >&2; exit 1; }
[ -r "$text" ] || { echo "make_speech: cannot read $text" >&2; exit 1; }

slt=cmu_us_slt_arctic_hts
have_festival() { command -v text2wave >/dev/null 2>&1 && festival -b "(voice_$slt)" >/dev/null 2>&1; }
have_espeak() { command -v espeak-ng >/dev/null 2>&1; }
case ${LOADER_VOICE:-} in
    festival)
        have_festival || {
            echo "make_speech: LOADER_VOICE=festival asks for festival's voice $slt, which is not installed" \
                "(apt-get install festival festvox-us-slt-hts)" >&2
            exit 1
        }
        voice=festival ;;
    espeak-ng)
        have_espeak || {
            echo "make_speech: LOADER_VOICE=espeak-ng asks for espeak-ng, which is not installed (apt-get install espeak-ng)" >&2
            exit 1
        }
        voice=espeak-ng ;;
    '')
        if have_festival; then
            voice=festival
        elif have_espeak; then
            voice=espeak-ng
        else
            echo "make_speech: needs festival with festvox-us-slt-hts, or espeak-ng (apt-get install festival festvox-us-slt-hts)" >&2
            exit 1
        fi ;;
    *)
        echo "make_speech: LOADER_VOICE is festival or espeak-ng, not '$LOADER_VOICE'" >&2
        exit 1 ;;
esac

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM

# speak PACE: the text at PACE times the voice's natural speaking rate.
speak() {
    if [ $voice = festival ]; then
        text2wave -eval "(voice_$slt)" \
            -eval "(set! hts_engine_params (append hts_engine_params (list (list \"-r\" $1))))" \
            "$text" -o "$tmp/voice.wav"
    else
        wpm=$(awk -v p="$1" 'BEGIN { printf "%d", 175 * p + 0.5 }')
        espeak-ng -v en-us+f3 -s "$wpm" -g 3 -f "$text" -w "$tmp/voice.wav"
    fi
}

# shape IN OUT [TEMPO]: silence off both ends; no rumble; nothing above
# 5.1 kHz (the module's rate carries 5.2), 3 dB less from 2.6 kHz, two
# bands lifted 10 dB at 3.7 and 4.8 kHz; evened out and brought near full
# scale at the module's rate.
shape() {
    sox -D "$1" "$2" \
        silence 1 0.005 0.5% reverse silence 1 0.005 0.5% reverse \
        ${3:+tempo -s "$3"} highpass 90 sinc -5100 treble -3 2600 0.7 \
        equalizer 3700 1q +10 equalizer 4800 1.5q +10 \
        compand 0.005,0.15 -60,-60,-30,-18,-12,-8,0,-3 0 -90 0.02 \
        rate -v $rate gain -n -1 \
        silence 1 1s 1.6% reverse silence 1 1s 1.6% reverse
}

length() { sox --i -D "$1"; }

# Paced in two steps: the voice's speaking rate for the bulk, then a tempo
# change of a few percent for the exact length.
speak 1
shape "$tmp/voice.wav" "$tmp/shaped.wav"
natural=$(length "$tmp/shaped.wav")
pace=$(awk -v n="$natural" -v w=$words_s -v lo=$slowest -v hi=$fastest \
    'BEGIN { p = n / w; if (p < lo) p = lo; if (p > hi) p = hi; printf "%.3f", p }')
speak "$pace"
shape "$tmp/voice.wav" "$tmp/shaped.wav"
tempo=$(awk -v n="$(length "$tmp/shaped.wav")" -v w=$words_s \
    'BEGIN { t = n / w; if (t > 1.05) t = 1.05; if (t < 0.95) t = 0.95; printf "%.4f", t }')
shape "$tmp/voice.wav" "$tmp/shaped.wav" "$tempo"
words=$(length "$tmp/shaped.wav")
if ! awk -v d="$words" -v w=$words_s 'BEGIN { exit !(d <= w + 0.05) }'; then
    echo "make_speech: the words last $words s even at the fastest pace, more than $words_s s; shorten $text" >&2
    exit 1
fi

sox -D "$tmp/shaped.wav" -t raw -r $rate -c 1 -b 8 -e signed-integer "$tmp/voice.raw" pad $lead_s 0
# Silence (0 in signed 8 bit) after the words, up to the sample's length.
{ cat "$tmp/voice.raw"; head -c $bytes /dev/zero; } | head -c $bytes > "$tmp/speech.raw"
size=$(wc -c < "$tmp/speech.raw")
[ "$size" -eq $bytes ] || { echo "make_speech: made $size bytes, $bytes expected" >&2; exit 1; }
mv "$tmp/speech.raw" "$out.part" && mv "$out.part" "$out"
end=$(awk -v l=$lead_s -v w="$words" 'BEGIN { printf "%.2f", l + w }')
if [ $voice = festival ]; then
    echo "make_speech: $out, spoken by festival ($slt) at pace $pace, the words end at $end s"
else
    why="festival's $slt voice not found"
    [ "${LOADER_VOICE:-}" = espeak-ng ] && why="LOADER_VOICE=espeak-ng"
    echo "make_speech: $out, spoken by espeak-ng (en-us+f3; $why) at pace $pace, the words end at $end s"
fi
