#!/bin/sh
# The recorder's speed beside the module players', and its other figures, in
# one run, as a table: recording a whole pass of the show with 44 kHz stereo
# WAV against the xmp and openmpt123 command-line players rendering the same
# module for as long (ours, and other 669, MOD, S3M and XM modules made by
# bench_modules), the recorder's start-up and the memory of a WAV run beside
# xmp's, recording with no outputs, --frames and --frame-hashes.
# Every figure is the median wall time of RUNS runs (after one not counted),
# as a multiple of real time. Outputs go to a tmpfs (/dev/shm) where there is
# one, so a disk's speed is not measured.
#   bench/peers.sh [DIST] [RUNS] [BEFORE]    (defaults: build/dist, 7, none)
# BEFORE, the run folder of another build (an older one), adds its figures
# in a column of their own. BENCH_MODULES names the bench_modules tool
# (default: beside DIST, in bench/); FRAME_RUNS the runs of --frames (default 3).
set -eu
dist=${1:-build/dist}
runs=${2:-7}
before=${3:-}
frame_runs=${FRAME_RUNS:-3}
rec=$dist/loader-record
modules_tool=${BENCH_MODULES:-$(dirname "$dist")/bench/bench_modules}
keys=RIGHT@0.5,TAB@0.8,RIGHT@1,RIGHT@1.2,RIGHT@1.4,F10@2,ESC@219+3,ENTER@225  # Sound Blaster Pro at 486dx
shown=225.5     # the run's virtual seconds: the show's 22 pages, then the end screen
rate=44000
for tool in "$rec" "$modules_tool" ${before:+"$before/loader-record"}; do
  [ -x "$tool" ] || { echo "peers.sh: $tool is missing: build the tree first" >&2; exit 2; }
done
if [ -d /dev/shm ] && [ -w /dev/shm ]; then work=$(mktemp -d /dev/shm/loader-peers.XXXXXX); else work=$(mktemp -d); fi
trap 'rm -rf "$work"' EXIT
mkdir "$work/modules" "$work/run"
cp "$dist/apocalyp.669" "$work/modules/apocalyp.669"
"$modules_tool" "$work/modules"

now_ns() { date +%s%N; }
# median_seconds CMD...: the median wall seconds of $runs runs of CMD, each
# after the untimed command $prep, when set.
prep=
median_seconds() {
  if [ -n "$prep" ]; then eval "$prep"; fi
  "$@" >/dev/null 2>&1 || true
  i=0
  : >"$work/times"
  while [ "$i" -lt "$runs" ]; do
    if [ -n "$prep" ]; then eval "$prep"; fi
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

# The recorder's figures, one function each, for a recorder ($1) and a run
# folder holding the main module.
wav_x() {
  t=$(median_seconds "$1" --dir "$work/run" --keys "$keys" --wav "$work/ours.wav")
  multiple "$(wav_seconds "$work/ours.wav")" "$t"
}
plain_x() { multiple "$shown" "$(median_seconds "$1" --dir "$work/run" --keys "$keys")"; }
hashes_x() { multiple "$shown" "$(median_seconds "$1" --dir "$work/run" --keys "$keys" --frame-hashes "$work/h.txt")"; }
# --frames: wall time, and the cores it kept busy (user and system time over wall).
frames_x() {
  runs_before=$runs
  runs=$frame_runs
  # shellcheck disable=SC2016  # run later, with $work as it is then
  prep='rm -rf "$work/frames"'   # each run writes into an empty folder
  t=$(median_seconds "$1" --dir "$work/run" --keys "$keys" --frames "$work/frames")
  prep=
  runs=$runs_before
  rm -rf "$work/frames"
  /usr/bin/time -f "%U %S" -o "$work/cpu" "$1" --dir "$work/run" --keys "$keys" --frames "$work/frames" \
      >/dev/null 2>&1 || true
  cores=$(awk -v t="$t" '{ printf "%.1f", ($1 + $2) / t }' "$work/cpu")
  mb=$(du -sm --apparent-size "$work/frames" | cut -f1)
  rm -rf "$work/frames"
  echo "$(multiple "$shown" "$t")x wall ($cores cores busy, $mb MB)"
}
# row FIGURE PEER GOAL FUNCTION [SUFFIX]: one line of the table.
row() {
  now=$($4 "$rec")${5:-}
  if [ -n "$before" ]; then
    then_=$($4 "$before/loader-record")${5:-}
    echo "| $1 | $then_ | $now | $2 | $3 |"
  else
    echo "| $1 | $now | $2 | $3 |"
  fi
}

if [ -n "$before" ]; then
  echo "| figure | before | now | peer | goal |"
  echo "|---|---|---|---|---|"
else
  echo "| figure | now | peer | goal |"
  echo "|---|---|---|---|"
fi
for module in "$work"/modules/*; do
  name=$(basename "$module")
  cp "$module" "$work/run/apocalyp.669"   # the main module, whatever its format
  ours=$(wav_x "$rec")
  peers=""
  if have xmp; then
    t=$(median_seconds xmp -q --norc -f "$rate" -l -t 225 -o "$work/xmp.wav" "$module")
    xmp_x=$(multiple "$(wav_seconds "$work/xmp.wav")" "$t")
    t=$(median_seconds xmp -q --norc -f "$rate" -i linear -l -t 225 -o "$work/xmp.wav" "$module")
    lin_x=$(multiple "$(wav_seconds "$work/xmp.wav")" "$t")
    peers="xmp ${xmp_x}x (now $(ratio "$ours" "$xmp_x") of it), with our linear mixing ${lin_x}x"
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
  figure="recording with 44 kHz stereo WAV, $name"
  if [ -n "$before" ]; then
    echo "| $figure | $(wav_x "$before/loader-record")x | ${ours}x | $peers | at or above xmp |"
  else
    echo "| $figure | ${ours}x | $peers | at or above xmp |"
  fi
done
rm -f "$work"/*.wav

cp "$dist/apocalyp.669" "$work/run/apocalyp.669"
# Start-up: --version, wall time (ms) and peak memory; a WAV run's peak memory.
peak_mb() { /usr/bin/time -f "%M" -o "$work/peak" "$@" >/dev/null 2>&1 || true; awk '{ printf "%.1f", $1 / 1024 }' "$work/peak"; }
startup_ms() { awk -v t="$(median_seconds "$@")" 'BEGIN { printf "%.1f", t * 1000 }'; }
start_row() {
  now="$(startup_ms "$1" --version) ms, $(peak_mb "$1" --version) MB"
  echo "$now"
}
wav_peak() { echo "$(peak_mb "$1" --dir "$work/run" --keys "$keys" --wav "$work/ours.wav") MB"; }
if have xmp; then
  xmp_start="xmp $(startup_ms xmp --version) ms, $(peak_mb xmp --version) MB"
  xmp_wav="xmp $(peak_mb xmp -q --norc -f "$rate" -i linear -l -t 225 -o "$work/xmp.wav" "$work/run/apocalyp.669") MB"
else
  xmp_start="xmp not installed"
  xmp_wav=$xmp_start
fi
row "start-up (\`--version\`)" "$xmp_start" "within 2x xmp" start_row
row "peak memory, recording with 44 kHz stereo WAV" "$xmp_wav" "within 2x xmp" wav_peak
rm -f "$work"/*.wav
row "recording, no outputs" - 5000x plain_x x
row "\`--frames\` to tmpfs" - "80x wall" frames_x
row "\`--frame-hashes\`" - 3000x hashes_x x
