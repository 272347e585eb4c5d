#!/bin/sh
# loader-record --video beside the obvious way to make the same video, in
# one run: --frames and --wav, then ffmpeg (libx264 at its fastest preset
# and default quality in 4:2:0, or libvpx-vp9 at its defaults, each with the
# sound), both at 640x480, the frames' size. For each container: the median
# wall time of RUNS runs of each, taken in turn, the files' sizes and their
# PSNR against the frames (ffmpeg's psnr filter, each video decoded to RGB
# by its own colour tags), and the ratios. Outputs go to a tmpfs (/dev/shm)
# where there is one.
#   bench/video-peers.sh [RECORDER] [RUNS] [SECONDS]
#   (defaults: build/dist/loader-record, 5, 60 seconds of the show; the VP9
#   line takes some fifty seconds a run, so it runs once)
set -eu
rec=${1:-build/dist/loader-record}
runs=${2:-5}
secs=${3:-60}
keys=RIGHT@0.5,TAB@0.8,RIGHT@1,RIGHT@1.2,RIGHT@1.4,F10@2  # Sound Blaster Pro at 486dx
rate=200000000/2853637                                     # the retraces' rate, exactly
for tool in "$rec" ffmpeg ffprobe; do
  command -v "$tool" >/dev/null 2>&1 || { echo "video-peers.sh: $tool is missing (sudo apt-get install ffmpeg)" >&2; exit 2; }
done
if [ -d /dev/shm ] && [ -w /dev/shm ]; then work=$(mktemp -d /dev/shm/loader-vpeers.XXXXXX); else work=$(mktemp -d); fi
trap 'rm -rf "$work"' EXIT
cp "$(dirname "$rec")/apocalyp.669" "$work/"

now_ns() { date +%s%N; }
ours() {  # ext
  "$rec" --dir "$work" --keys "$keys" --max-seconds "$secs" --video "$work/ours.$1" --video-size 640x480 \
      >/dev/null 2>&1 || true
}
theirs() {  # ext
  rm -rf "$work/frames"
  "$rec" --dir "$work" --keys "$keys" --max-seconds "$secs" --frames "$work/frames" --wav "$work/s.wav" \
      >/dev/null 2>&1 || true
  if [ "$1" = mp4 ]; then
    ffmpeg -y -v error -framerate "$rate" -i "$work/frames/%06d.png" -i "$work/s.wav" -c:v libx264 \
        -preset ultrafast -pix_fmt yuv420p -c:a aac "$work/theirs.mp4"
  else
    ffmpeg -y -v error -framerate "$rate" -i "$work/frames/%06d.png" -i "$work/s.wav" -c:v libvpx-vp9 \
        -pix_fmt yuv420p -c:a libopus "$work/theirs.webm"
  fi
}
# median FILE: the median of the numbers in FILE, one a line.
median() { sort -n "$1" | awk '{ t[NR] = $1 } END { printf "%.3f", NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }
psnr() {
  ffmpeg -i "$1" -framerate "$rate" -i "$work/frames/%06d.png" \
      -lavfi '[0:v]format=rgb24[a];[1:v]format=rgb24[b];[a][b]psnr' -f null - 2>&1 |
      sed -n 's/.*average:\([0-9.]*\).*/\1/p' | tail -n 1
}

echo "| figure, $secs s of the show at 640x480 | --video | --frames + --wav, then ffmpeg | ratio |"
echo "|---|---|---|---|"
for ext in mp4 webm; do
  n=$runs
  [ "$ext" = webm ] && n=1
  : >"$work/a"
  : >"$work/b"
  i=0
  while [ "$i" -lt "$n" ]; do
    a=$(now_ns); ours "$ext"; b=$(now_ns)
    echo "$(( b - a ))" | awk '{ print $1 / 1e9 }' >>"$work/a"
    a=$(now_ns); theirs "$ext"; b=$(now_ns)
    echo "$(( b - a ))" | awk '{ print $1 / 1e9 }' >>"$work/b"
    i=$((i + 1))
  done
  ta=$(median "$work/a"); tb=$(median "$work/b")
  sa=$(stat -c %s "$work/ours.$ext"); sb=$(stat -c %s "$work/theirs.$ext")
  pa=$(psnr "$work/ours.$ext"); pb=$(psnr "$work/theirs.$ext")
  awk -v e="$ext" -v ta="$ta" -v tb="$tb" -v sa="$sa" -v sb="$sb" -v pa="$pa" -v pb="$pb" 'BEGIN {
    printf "| .%s wall time | %.2f s | %.2f s | %.1fx faster |\n", e, ta, tb, tb / ta
    printf "| .%s file | %.2f MB | %.2f MB | %.2f of its size |\n", e, sa / 1e6, sb / 1e6, sa / sb
    printf "| .%s PSNR against the frames | %.2f dB | %.2f dB | %+.2f dB |\n", e, pa, pb, pa - pb }'
done
