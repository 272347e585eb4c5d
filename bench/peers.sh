#!/bin/sh
# The recorder's speed beside the module players', and its other figures, in
# one run, as a table: recording a whole pass of the show with 44 kHz stereo
# WAV against the xmp and openmpt123 command-line players rendering the same
# module for as long (ours, and other 669, MOD and XM modules made by
# bench_modules), recording with no outputs, --frames and --frame-hashes.
# Every figure is the median wall time of RUNS runs (after one not counted),
# as a multiple of real time. Outputs go to a tmpfs (/dev/shm) where there is
# one, so a disk's speed is not measured.
#   bench/peers.sh [DIST] [RUNS]    (defaults: build/dist, 7)
# BENCH_MODULES names the bench_modules tool (default: beside DIST, in bench/);
# FRAME_RUNS the runs of --frames (default 3).
set -eu
dist=${1:-build/dist}
runs=${2:-7}
frame_runs=${FRAME_RUNS:-3}
rec=$dist/loader-record
modules_tool=${BENCH_MODULES:-$(dirname "$dist")/bench/bench_modules}
keys=RIGHT@0.5,TAB@0.8,RIGHT@1,RIGHT@1.2,RIGHT@1.4,F10@2,ESC@219+3,ENTER@225  # Sound Blaster Pro at 486dx
shown=225.5     # the run's virtual seconds: the show's 22 pages, then the end screen
rate=44000
for tool in "$rec" "$modules_tool"; do
  [ -x "$tool" ] || { echo "peers.sh: $tool is missing: build the tree first" >&2; exit 2; }
done
if [ -d /dev/shm ] && [ -w /dev/shm ]; then work=$(mktemp -d /dev/shm/loader-peers.XXXXXX); else work=$(mktemp -d); fi
trap 'rm -rf "$work"' EXIT
mkdir "$work/modules" "$work/run"
cp "$dist/apocalyp.669" "$work/modules/apocalyp.669"
"$modules_tool" "$work/modules"

now_ns() { date +%s%N; }
# median_seconds CMD...: the median wall seconds of $runs runs of CMD.
median_seconds() {
  "$@" >/dev/null 2>&1 || true
  i=0
  : >"$work/times"
  while [ "$i" -lt "$runs" ]; do
    a=$(now_ns)
    "$@" >/dev/null 2>&1 || true
    b=$(now_ns)
    echo "$(( b - a ))" >>"$work/times"
    i=$((i + 1))
  done
  sort -n "$work/times" | awk '{ t[NR] = $1 } END { printf "%.4f", (NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2) / 1e9 }'
}
# Seconds of sound in a 16-bit stereo WAV at $rate.
wav_seconds() { awk -v b="$(stat -c %s "$1")" -v r="$rate" 'BEGIN { printf "%.2f", (b - 44) / (r * 4) }'; }
multiple() { awk -v s="$1" -v t="$2" 'BEGIN { printf "%.0f", s / t }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
have() { command -v "$1" >/dev/null 2>&1; }

echo "| figure | ours | peer | goal |"
echo "|---|---|---|---|"
for module in "$work"/modules/*; do
  name=$(basename "$module")
  cp "$module" "$work/run/apocalyp.669"   # the main module, whatever its format
  t=$(median_seconds "$rec" --dir "$work/run" --keys "$keys" --wav "$work/ours.wav")
  ours=$(multiple "$(wav_seconds "$work/ours.wav")" "$t")
  peers=""
  if have xmp; then
    t=$(median_seconds xmp -q --norc -f "$rate" -l -t 225 -o "$work/xmp.wav" "$module")
    xmp_x=$(multiple "$(wav_seconds "$work/xmp.wav")" "$t")
    t=$(median_seconds xmp -q --norc -f "$rate" -i linear -l -t 225 -o "$work/xmp.wav" "$module")
    lin_x=$(multiple "$(wav_seconds "$work/xmp.wav")" "$t")
    peers="xmp ${xmp_x}x (ours $(ratio "$ours" "$xmp_x") of it), with our linear mixing ${lin_x}x"
  else
    peers="xmp not installed (sudo apt-get install xmp)"
  fi
  if have openmpt123; then
    t=$(median_seconds openmpt123 -q --batch --force -o "$work/mpt.wav" --samplerate "$rate" --no-float \
        --repeat -1 --end-time 225 "$module")
    peers="$peers; openmpt123 $(multiple "$(wav_seconds "$work/mpt.wav")" "$t")x"
  else
    peers="$peers; openmpt123 not installed (sudo apt-get install openmpt123)"
  fi
  echo "| recording with 44 kHz stereo WAV, $name | ${ours}x real time | $peers | at or above xmp |"
done
rm -f "$work"/*.wav

cp "$dist/apocalyp.669" "$work/run/apocalyp.669"
t=$(median_seconds "$rec" --dir "$work/run" --keys "$keys")
echo "| recording, no outputs | $(multiple "$shown" "$t")x | - | 5000x |"

# --frames: wall time, and the cores it kept busy (user and system time over wall).
runs_before=$runs
runs=$frame_runs
t=$(median_seconds sh -c 'rm -rf "$1/frames" && exec "$2" --dir "$1/run" --keys "$3" --frames "$1/frames"' \
    frames "$work" "$rec" "$keys")
runs=$runs_before
/usr/bin/time -f "%U %S" -o "$work/cpu" "$rec" --dir "$work/run" --keys "$keys" --frames "$work/frames2" \
    >/dev/null 2>&1 || true
cores=$(awk -v t="$t" '{ printf "%.1f", ($1 + $2) / t }' "$work/cpu")
frames=$(find "$work/frames2" -name '*.png' | wc -l)
mb=$(du -sm --apparent-size "$work/frames2" | cut -f1)
echo "| \`--frames\` to tmpfs | $(multiple "$shown" "$t")x wall ($cores cores busy; $frames frames, $mb MB) | - | 80x wall |"
rm -rf "$work/frames" "$work/frames2"

t=$(median_seconds "$rec" --dir "$work/run" --keys "$keys" --frame-hashes "$work/hashes.txt")
echo "| \`--frame-hashes\` | $(multiple "$shown" "$t")x | - | 3000x |"
