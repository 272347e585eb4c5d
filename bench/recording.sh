#!/bin/sh
# Recording at scale, for any loader-record binary (so an older build can be
# measured beside this one): how many times real time --frames runs, and the
# peak memory of a long WAV recording (44000 Hz stereo).
#   bench/recording.sh [RECORDER] [WAV_SECONDS]   (defaults: build/dist/loader-record, 7200)
set -eu
rec=${1:-build/dist/loader-record}
wav_seconds=${2:-7200}
keys=RIGHT@0.5,TAB@0.8,RIGHT@1,RIGHT@1.2,RIGHT@1.4,F10@2   # Sound Blaster Pro at 486dx
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$(dirname "$rec")/apocalyp.669" "$work/"

frames_seconds=30
start=$(date +%s.%N)
"$rec" --dir "$work" --keys $keys --max-seconds $frames_seconds --frames "$work/frames" >/dev/null 2>&1 || true
end=$(date +%s.%N)
awk -v s="$frames_seconds" -v a="$start" -v b="$end" -v n="$(find "$work/frames" -type f | wc -l)" \
    'BEGIN { printf "frames: %d s shown, %d frames in %.2f s: %.1fx real time\n", s, n, b - a, s / (b - a) }'
rm -rf "$work/frames"

/usr/bin/time -f "%M %e" -o "$work/time" "$rec" --dir "$work" --keys $keys --max-seconds "$wav_seconds" \
    --wav "$work/long.wav" >/dev/null 2>&1 || true
read -r kb secs <<EOF
$(tail -n 1 "$work/time")
EOF
echo "wav: $wav_seconds s shown, $(stat -c %s "$work/long.wav") bytes in $secs s, peak RSS $kb KB"
