#!/bin/sh
# loader-record --video at scale, for any loader-record binary: how many
# times real time each container is written at 1440x1080, and the peak memory
# of a long H.264 recording (Sound Blaster Pro at 486dx: the show loops).
#   bench/video.sh [RECORDER] [LONG_SECONDS]   (defaults: build/dist/loader-record, 3600)
set -eu
rec=${1:-build/dist/loader-record}
long=${2:-3600}
keys=RIGHT@0.5,TAB@0.8,RIGHT@1,RIGHT@1.2,RIGHT@1.4,F10@2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$(dirname "$rec")/apocalyp.669" "$work/"

run() {  # seconds file: the time and peak memory of one recording
    /usr/bin/time -f "%e %M" -o "$work/time" "$rec" --dir "$work" --keys $keys --max-seconds "$1" \
        --video "$work/$2" >/dev/null 2>&1 || true
    read -r secs kb <<EOT
$(tail -n 1 "$work/time")
EOT
    awk -v s="$1" -v f="$2" -v t="$secs" -v kb="$kb" -v b="$(stat -c %s "$work/$2")" \
        'BEGIN { printf "%s: %d s shown in %.2f s: %.1fx real time, %.1f MB, peak RSS %d MB\n", f, s, t, s / t, b / 1e6, kb / 1024 }'
    rm -f "$work/$2"
}
run 240 full.mp4
run 240 full.webm
run 60 part.mkv
run 600 ten-minutes.mp4
run "$long" long.mp4
