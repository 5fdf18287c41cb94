#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, and
# UndefinedBehaviorSanitizer halting on its first report) and runs every
# target that fuzz/CMakeLists.txt defines, for a fixed time each, in fork mode
# over the cores, from its committed corpus in fuzz/corpus/<target>/ (which it
# leaves as it is). A crash, a leak, a timeout or an input that takes too much
# memory fails the run, and the input that did it is printed in hex; so does a
# slow unit (an input that takes longer than the target's time limit). Prints
# the executions of every target, and per second and process.
#
# The thorough targets check much per input and run briefly; each has a fast
# twin (one capacity, one comparison: over ten thousand inputs a second per
# core) that runs longer and reaches further. A twin reads its thorough
# target's corpus. fuzz_scan_periodic builds inputs of 64 KiB to 1 MiB from a
# short pattern and has a low time limit per input: a slow scan fails it.
#
#   KOLVANELZ_FUZZ_SECONDS  time per target (default: each target's own below)
#   KOLVANELZ_FUZZ_JOBS     processes per target (default: the cores)
#   KOLVANELZ_FUZZ_ALL=1    also the targets held back below
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=${KOLVANELZ_FUZZ_JOBS:-$(nproc)}

# Seconds per target (three minutes in all, less than 45 s for each of five
# targets took; three and a half with the targets held back), the time limit of one input, the longest input, and
# the corpus folder; a target not named gets 45 s, 30 s, libFuzzer's own
# length and its own folder.
declare -A target_seconds=(
  [fuzz_decompress_bounded]=15 [fuzz_compress_round_trip]=15 [fuzz_scan]=20 [fuzz_cli_arguments]=20 [fuzz_tiles]=20
  [fuzz_decompress_bounded_fast]=45 [fuzz_compress_round_trip_fast]=45 [fuzz_scan_periodic]=30
)
declare -A target_timeout=([fuzz_scan_periodic]=20)
declare -A target_max_len=([fuzz_compress_round_trip_fast]=96 [fuzz_scan_periodic]=260)
declare -A target_corpus=(
  [fuzz_decompress_bounded_fast]=fuzz_decompress_bounded
  [fuzz_compress_round_trip_fast]=fuzz_compress_round_trip
)
# Targets that fail today for a fault being fixed elsewhere: run with
# KOLVANELZ_FUZZ_ALL=1 until then, and taken into CI's run once it passes.
# None today. fuzz_scan_periodic's limit of 20 s per input catches the slow
# scans of periodic data that once took 40 s and more per MiB: the
# instrumented build runs the scan about 11 times slower than the native
# one, and twice that again with a process on every core, so the limit is
# about 1 s per MiB natively. Near-periodic patterns holding a method byte
# still take up to about 0.05 s per MiB natively (up to 18 times a ROM-like
# image, e.g. 7F 31 with an edit every 84 periods without the zero-byte
# rule; 00 32 7F 97 with an edit every 221 periods: 12 times), the corpus's
# near-periodic 7-byte input 0.04 s (0.75 s instrumented on a quiet
# machine), which the limit lets pass by far.
held_back=()
build=$PWD/build/fuzz

cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOLVANELZ_BUILD_FUZZ=ON -DKOLVANELZ_BUILD_TESTS=OFF \
  -DKOLVANELZ_BUILD_CLI=ON -DKOLVANELZ_WARNINGS_AS_ERRORS=ON
mapfile -t targets < "$build/fuzz/fuzz_targets.txt"
if ((${#targets[@]} == 0)); then
  echo "fuzz: no targets in fuzz/CMakeLists.txt" >&2
  exit 1
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

# halt_on_error: in fork mode a report that only prints is never counted.
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The input that made a target fail, as hex that `xxd -r -p` turns back into
# the bytes.
print_input() {
  local file=$1
  echo "---- $(basename "$file"): $(stat -c %s "$file") bytes, in hex:"
  od -An -v -tx1 "$file" | tr -d ' \n' | fold -w 128
  echo
  echo "---- end of $(basename "$file")"
}

failed=()
summary=()
for target in "${targets[@]}"; do
  if [[ "${KOLVANELZ_FUZZ_ALL:-0}" != 1 ]] && [[ " ${held_back[*]} " == *" $target "* ]]; then
    echo "fuzz: $target held back (KOLVANELZ_FUZZ_ALL=1 runs it)"
    continue
  fi
  seconds=${KOLVANELZ_FUZZ_SECONDS:-${target_seconds[$target]:-45}}
  timeout=${target_timeout[$target]:-30}
  length_option=()
  if [[ -n ${target_max_len[$target]:-} ]]; then length_option=(-max_len="${target_max_len[$target]}"); fi
  corpus=$PWD/fuzz/corpus/${target_corpus[$target]:-$target}
  if [[ ! -d $corpus ]] || [[ -z $(ls -A "$corpus") ]]; then
    echo "fuzz: $target has no corpus in fuzz/corpus/$target: commit one" >&2
    failed+=("$target")
    continue
  fi
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  echo "fuzz: $target for $seconds s, $jobs processes, $(ls "$corpus" | wc -l) inputs in ${corpus#"$PWD"/}," \
    "$timeout s per input"
  status=0
  (cd "$work/$target" && "$build/fuzz/$target" -fork="$jobs" -max_total_time="$seconds" -timeout="$timeout" \
    -report_slow_units="$timeout" "${length_option[@]}" \
    -rss_limit_mb=3072 -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
    -artifact_prefix="$work/$target/artifacts/" "$work/$target/corpus" "$corpus") \
    >"$work/$target/log" 2>&1 || status=$?
  executions=$(grep -oE '^#[0-9]+' "$work/$target/log" | tail -n 1 | tr -d '#')
  per_core=$(( ${executions:-0} / seconds / jobs ))
  summary+=("$(printf '%-30s %10s executions in %s s, %6s/s per process' "$target" "${executions:-0}" "$seconds" \
    "$per_core")")
  if grep -q 'Slowest unit' "$work/$target/log"; then
    echo "fuzz: $target: a slow unit (over $timeout s):"
    grep 'Slowest unit' "$work/$target/log"
    status=1
  fi
  if ((status != 0)) || [[ -n $(ls -A "$work/$target/artifacts") ]]; then
    echo "fuzz: $target FAILED (status $status); its log:"
    tail -n 300 "$work/$target/log"
    for artifact in "$work/$target/artifacts"/*; do
      [[ -e $artifact ]] && print_input "$artifact"
    done
    failed+=("$target")
  else
    grep -E '^#[0-9]+' "$work/$target/log" | tail -n 1
  fi
done

echo "fuzz: executions per target"
printf '  %s\n' "${summary[@]}"
if ((${#failed[@]} > 0)); then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
