#!/bin/sh
# CI: builds the libFuzzer targets in fuzz/ with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on, float-to-integer overflow included, which
# GCC's -fsanitize=undefined leaves out) into build-fuzz/ (the preset fuzz),
# and runs each for a short fixed time from the seed corpus in fuzz/corpus/
# plus the modules and a whole program tail made by the build. New inputs go
# to build-fuzz/corpus/, crashes to build-fuzz/crashes/. Runs on a clean
# clone: installs what it needs.
#
#   scripts/ci-fuzz.sh                      every target, FUZZ_SECONDS (20) each
#   FUZZ_SECONDS=600 scripts/ci-fuzz.sh module_load   one target, longer
set -eu
cd "$(dirname "$0")/.."
. scripts/lib.sh
LOADER_FUZZ_PACKAGES=1 LOADER_SETUP_ONLY=1 scripts/setup.sh
seconds=${FUZZ_SECONDS:-20}
targets=${*:-"uncrunch screen_readers keys_options module_load payload board_kit data_block"}
cmake --preset fuzz >/dev/null
build_targets=""
for t in $targets; do build_targets="$build_targets ${t}_fuzz"; done
# shellcheck disable=SC2086
cmake --build --preset fuzz -j "$LOADER_JOBS" --target $build_targets board_data

# Inputs made from the data the build made of our board, too large for the tree.
data=build-fuzz/board
extra=build-fuzz/seeds
mkdir -p "$extra/module_load" "$extra/payload" "$extra/board_kit" "$extra/data_block" build-fuzz/crashes
cp "$data/speech.mod" "$data/apocalyp.669" "$extra/module_load/"
# The sample board's own files, each behind the digit that picks its reader.
for f in 0:board.toml 1:pages.txt 2:start.ans 3:end.ans 5:face.png 5:mouth-open.png; do
    { printf %s "${f%%:*}"; cat "boards/nightfall/${f#*:}"; } >"$extra/board_kit/${f#*:}"
done
head -c 5000 "$data/apocalyp.669" >"$extra/module_load/cut.669"
cat "$data/picture.raw" "$data/speech.mod" >"$extra/payload/tail_only"
{ head -c 777 /dev/zero; cat "$data/block.bin" "$data/picture.raw" "$data/speech.mod"; } >"$extra/payload/program"
# The board's block as the program file carries it, before its tail.
{ head -c 100 /dev/zero; cat "$data/block.bin"; } >"$extra/data_block/block"

export ASAN_OPTIONS="detect_leaks=1"
LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
export LSAN_OPTIONS
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
status=0
for t in $targets; do
    case $t in
        # Long .ans files from the start: moves that add up.
        screen_readers) max_len=1200000 len_control=0 ;;
        module_load | payload) max_len=140000 len_control=100 ;;
        # The sample's face pictures are 28 KB.
        board_kit) max_len=40000 len_control=100 ;;
        # The sample's block is 43 KB.
        data_block) max_len=50000 len_control=100 ;;
        *) max_len=16384 len_control=100 ;;
    esac
    corpus=build-fuzz/corpus/$t
    mkdir -p "$corpus"
    seeds="fuzz/corpus/$t"
    [ -d "$extra/$t" ] && seeds="$seeds $extra/$t"
    echo "== $t: $seconds s"
    # shellcheck disable=SC2086
    if ! "build-fuzz/fuzz/${t}_fuzz" -max_total_time="$seconds" -max_len="$max_len" -len_control="$len_control" -timeout=10 \
            -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="build-fuzz/crashes/${t}-" \
            "$corpus" $seeds 2>"build-fuzz/$t.log"; then
        tail -n 60 "build-fuzz/$t.log"
        status=1
    fi
    grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "build-fuzz/$t.log" | tail -n 2 || true
done
exit $status
