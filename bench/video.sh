#!/bin/sh
# loader-record --video at scale, for any loader-record binary: how many
# times real time each container is written, with its peak memory, at
# 1440x1080 and at --video-size native, the peak memory of a long H.264
# recording (Sound Blaster Pro at 486dx: the show loops), and at each
# container's largest size the peak memory (a video takes at most 2 GiB) and
# how long the recorder takes to end after a SIGTERM.
#   [VIDEO_CPUS=LIST] bench/video.sh [RECORDER] [LONG_SECONDS] [SIGNAL_AFTER]
#   (defaults: build/dist/loader-record, 3600, 8 seconds of work; VIDEO_CPUS:
#   the recorder on those cores only, as taskset -c takes them, e.g. 0,1)
set -eu
rec=${1:-build/dist/loader-record}
long=${2:-3600}
after=${3:-8}
keys=RIGHT@0.5,TAB@0.8,RIGHT@1,RIGHT@1.2,RIGHT@1.4,F10@2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$(dirname "$rec")/apocalyp.669" "$work/"
if [ -n "${VIDEO_CPUS:-}" ]; then
    # This shell's cores, and so every recorder's it starts.
    taskset -pc "$VIDEO_CPUS" $$ >/dev/null
    echo "on cores $VIDEO_CPUS"
fi

run() {  # seconds file [size]: the time and peak memory of one recording
    /usr/bin/time -f "%e %M" -o "$work/time" "$rec" --dir "$work" --keys $keys --max-seconds "$1" \
        --video "$work/$2" --video-size "${3:-1440x1080}" >/dev/null 2>&1 || true
    read -r secs kb <<EOT
$(tail -n 1 "$work/time")
EOT
    awk -v s="$1" -v f="$2" -v t="$secs" -v kb="$kb" -v b="$(stat -c %s "$work/$2")" \
        'BEGIN { printf "%s: %d s shown in %.2f s: %.1fx real time, %.1f MB, peak RSS %d MB\n", f, s, t, s / t, b / 1e6, kb / 1024 }'
    rm -f "$work/$2"
}

stopped() {  # file size: a recording ended by SIGTERM after $after seconds of work
    /usr/bin/time -f "%M" -o "$work/time" "$rec" --dir "$work" --keys $keys --max-seconds 3600 \
        --video "$work/$1" --video-size "$2" >/dev/null 2>&1 &
    timer=$!
    sleep "$after"
    # The recorder is the timer's child.
    pid=$(ps -o pid= --ppid "$timer" | tr -d ' ')
    begin=$(date +%s.%N)
    kill -TERM "$pid"
    wait "$timer" || true
    end=$(date +%s.%N)
    frames=$(ffprobe -v error -count_packets -select_streams v -show_entries stream=nb_read_packets -of csv=p=0 \
        "$work/$1" 2>/dev/null || echo "?")
    awk -v f="$1" -v z="$2" -v b="$begin" -v e="$end" -v kb="$(tail -n 1 "$work/time")" -v n="$frames" \
        'BEGIN { printf "%s at %s: ended %.2f s after SIGTERM with %s frames, peak RSS %d MB\n", f, z, e - b, n, kb / 1024 }'
    rm -f "$work/$1"
}

run 240 full.mp4
run 240 full.webm
run 60 part.mkv
run 240 native.mp4 native
run 240 native.webm native
run 60 native.mkv native
run 600 ten-minutes.mp4
run "$long" long.mp4
# The largest sizes the memory bound lets each container have.
stopped largest.mp4 7680x4320
stopped largest.webm 5712x3212
stopped largest.mkv 4228x2378
