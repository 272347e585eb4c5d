#!/usr/bin/env bash
# What the window costs: runs the real `loader` under Xvfb (no GPU: Mesa's
# software GL is what SDL finds there) with SDL's dummy audio, drives it with
# xdotool through the form, the speech, the show and the end screen, and prints
# a Markdown table per output choice: CPU share of one core per scene (of it
# the sound's thread's, and the X server's, which draws what the window sends
# it), presents per second, threads, retraces handed over late or dropped,
# peak memory, the audio block.
# Then the floors: window_floor, a window of the same size drawn by the CPU
# into its surface (no GL) that sends only the rectangles it changed, 70
# times a second, under the same X server, with the show's share of a core
# as a multiple of its, whole and without the sound's thread (the floor plays
# no sound); and what threads that do nothing but wake cost here,
# measured by wake_floor right then, at the retrace rate and at the rates the
# show's threads wake at (drawn by the CPU: the program's, which serves the
# window, a retrace apart; SDL's audio, a 16 ms block apart).
#
# usage: bench/window-bench.sh [RUN_FOLDER]   (default: build/dist)
# LOADER_BENCH_DISPLAYS=FIRST-LAST: the X display numbers it may take for its
# server, the first free one (default 200-250; one number: that display).
# LOADER_WAKE_FLOOR, LOADER_WINDOW_FLOOR: the wake_floor and window_floor
# tools (default: beside RUN_FOLDER, in bench/).
# Needs: xvfb xdotool x11-utils (Debian). Takes about two minutes.
set -u
RUN=${1:-build/dist}
WAKE_FLOOR=${LOADER_WAKE_FLOOR:-$(dirname "${RUN%/}")/bench/wake_floor}
WINDOW_FLOOR=${LOADER_WINDOW_FLOOR:-$(dirname "${RUN%/}")/bench/window_floor}
DISPLAYS=${LOADER_BENCH_DISPLAYS:-200-250}
FIRST=${DISPLAYS%%-*} LAST=${DISPLAYS#*-}
case "$FIRST:$LAST" in
  *[!0-9:]* | :* | *:) echo "window-bench: LOADER_BENCH_DISPLAYS must be FIRST-LAST, as 200-250, not '$DISPLAYS'"; exit 2 ;;
esac
[ -x "$RUN/loader" ] || { echo "window-bench: no loader in $RUN (build first)"; exit 2; }
for t in Xvfb xdotool xdpyinfo; do command -v $t >/dev/null || { echo "window-bench: $t missing"; exit 2; }; done
XPID=""; LPID=""; WORK=$(mktemp -d -t window-bench.XXXXXX)
cleanup() { [ -n "$LPID" ] && kill "$LPID" 2>/dev/null; [ -n "$XPID" ] && kill "$XPID" 2>/dev/null; wait 2>/dev/null; rm -rf "$WORK"; }
trap cleanup EXIT
for n in $(seq "$FIRST" "$LAST"); do
  { [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; } && continue
  Xvfb ":$n" -screen 0 1280x960x24 -nolisten tcp >/dev/null 2>&1 & XPID=$!; export DISPLAY=:$n
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break 2; sleep 0.1; done
  kill "$XPID" 2>/dev/null; wait "$XPID" 2>/dev/null; XPID=""
done
[ -n "$XPID" ] || { echo "window-bench: no X server could start on displays $FIRST to $LAST"; exit 2; }
# CPU time of all the program's threads, in ns (the scheduler's own count,
# finer than the clock ticks of /proc/PID/stat).
cpu_ns() { cat /proc/"${1:-$LPID}"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {printf "%.0f", s}'; }
# The same for the sound's thread alone (SDL names it SDLAudio...): the
# floor plays no sound.
sound_ns() {
  local t
  for t in /proc/"$LPID"/task/*; do case $(cat "$t/comm" 2>/dev/null) in SDLAudio*) cat "$t/schedstat" 2>/dev/null ;; esac; done |
    awk '{s += $1} END {printf "%.0f", s}'
}
presents() { grep -o 'presents=[0-9]*' "$WORK/err" | tail -n 1 | cut -d= -f2; }
threads() { awk '/^Threads:/{print $2}' /proc/"$LPID"/status; }
# Measures a scene of $2 seconds: CPU share, of it the sound's thread's, the
# X server's, presents per second, threads.
scene() {
  local a b x y p q u v
  a=$(cpu_ns); u=$(sound_ns); x=$(cpu_ns "$XPID"); p=$(presents); sleep "$2"
  b=$(cpu_ns); v=$(sound_ns); y=$(cpu_ns "$XPID"); q=$(presents)
  share() { awk -v d="$1" -v s="$2" 'BEGIN{printf "%.2f", 100*d/1e9/s}'; }
  case "$1" in show*)
    echo "$(share $((b - a)) "$2") $(share $((b - a - (v - u))) "$2")" >"$WORK/show_share" ;;
  esac
  printf '| %s | %s %% | %s %% | %s %% | %s | %s |\n' "$1" "$(share $((b - a)) "$2")" "$(share $((v - u)) "$2")" \
    "$(share $((y - x)) "$2")" "$(awk -v d=$(( ${q:-0} - ${p:-0} )) -v s="$2" 'BEGIN{printf "%.1f", d/s}')" "$(threads)" \
    >>"$WORK/table"
}
# One run; $1 names the output, the rest are the keys that choose it on the form.
run() {
  local name=$1; shift
  rm -rf "$WORK/run"; cp -r "$RUN" "$WORK/run"; : >"$WORK/table"
  ( cd "$WORK/run" && SDL_AUDIODRIVER=dummy LOADER_WINDOW_STATS=1 exec ./loader ) >/dev/null 2>"$WORK/err" & LPID=$!
  local wid=""
  for _ in $(seq 100); do wid=$(xdotool search --onlyvisible --pid "$LPID" 2>/dev/null | head -n 1); [ -n "$wid" ] && break; sleep 0.1; done
  [ -n "$wid" ] || { echo "window-bench: no window appeared"; exit 1; }
  xdotool windowfocus --sync "$wid" 2>/dev/null
  sleep 1; scene "setup form" 10
  for k in "$@"; do xdotool key "$k"; sleep 0.2; done
  xdotool key F10; sleep 0.5
  scene "face speaks" 5
  sleep 4; scene "show (letters, pause, wipe)" 15
  xdotool keydown Escape; sleep 3; xdotool keyup Escape; sleep 1
  scene "end screen" 3
  local hwm; hwm=$(awk '/VmHWM/{printf "%.0f", $2/1024}' /proc/"$LPID"/status)
  xdotool key space
  wait "$LPID"; local rc=$?; LPID=""
  local last; last=$(grep 'loader: stats' "$WORK/err" | tail -n 1)
  local late dropped handed block
  handed=$(sed -n 's/.*handed=\([0-9]*\).*/\1/p' <<<"$last"); late=$(sed -n 's/.*late=\([0-9]*\).*/\1/p' <<<"$last")
  dropped=$(sed -n 's/.*dropped=\([0-9]*\).*/\1/p' <<<"$last")
  block=$(grep -o 'audio block [^(]*' "$WORK/err" | tail -n 1 | sed 's/audio block //')
  echo "### $name"
  echo
  echo "| scene | CPU (one core) | of it the sound's thread | the X server's | presents/s | threads |"
  echo "|---|---|---|---|---|---|"
  cat "$WORK/table"
  echo
  echo "peak memory ${hwm} MB; ${handed} retraces handed over, ${late} late by more than a frame, ${dropped} dropped;"
  echo "audio block ${block:-none}; exit code $rc"
  echo
  cat "$WORK/show_share" >>"$WORK/show_shares"
}
run "form defaults: Sound Blaster, 286 (4000 Hz mono)"
run "Sound Blaster Pro, 486dx (44000 Hz stereo)" Right Tab Right Right Right
echo "### floor: a window that sends only the rectangles it changed, at 70 Hz"
echo
if [ -x "$WINDOW_FLOOR" ]; then
  "$WINDOW_FLOOR" 18 >/dev/null 2>&1 & LPID=$!
  sleep 1.5
  a=$(cpu_ns); x=$(cpu_ns "$XPID"); sleep 15; b=$(cpu_ns); y=$(cpu_ns "$XPID")
  wait "$LPID"; LPID=""
  floor=$(awk -v d=$((b - a)) 'BEGIN{printf "%.2f", 100*d/1e9/15}')
  echo "- window_floor: $floor % of one core, the X server's $(awk -v d=$((y - x)) 'BEGIN{printf "%.2f", 100*d/1e9/15}') %"
  echo "- the show beside it, per output choice above: $(awk -v f="$floor" '{ printf "%s%.2fx", (NR > 1 ? ", " : ""), $1 / f }' "$WORK/show_shares")"
  echo "- without the sound's thread (the floor plays none): $(awk -v f="$floor" '{ printf "%s%.2fx", (NR > 1 ? ", " : ""), $2 / f }' "$WORK/show_shares")"
else
  echo "no window_floor at $WINDOW_FLOOR (build bench/, or set LOADER_WINDOW_FLOOR): floor not measured"
fi
echo
echo "### floor: threads that only wake, nothing else"
echo
if [ -x "$WAKE_FLOOR" ]; then
  echo "- the retrace rate: $("$WAKE_FLOOR" 70)"
  echo "- the show's threads, the program's and the sound's: $("$WAKE_FLOOR" 70 62)"
else
  echo "no wake_floor at $WAKE_FLOOR (build bench/, or set LOADER_WAKE_FLOOR): floor not measured"
fi
