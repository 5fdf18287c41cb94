#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, and
# UndefinedBehaviorSanitizer halting on its first report) and runs every
# target that fuzz/CMakeLists.txt defines, for a fixed time each, in fork mode
# over the cores, from its committed corpus in fuzz/corpus/<target>/ (which it
# leaves as it is). A crash, a leak, a timeout or an input that takes too much
# memory fails the run, and the input that did it is printed in hex. Prints the
# executions of every target.
#
#   KOLVANELZ_FUZZ_SECONDS  time per target (default 45)
#   KOLVANELZ_FUZZ_JOBS     processes per target (default: the cores)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${KOLVANELZ_FUZZ_SECONDS:-45}
jobs=${KOLVANELZ_FUZZ_JOBS:-$(nproc)}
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
  corpus=$PWD/fuzz/corpus/$target
  if [[ ! -d $corpus ]] || [[ -z $(ls -A "$corpus") ]]; then
    echo "fuzz: $target has no corpus in fuzz/corpus/$target: commit one" >&2
    failed+=("$target")
    continue
  fi
  mkdir -p "$work/$target/corpus" "$work/$target/artifacts"
  echo "fuzz: $target for $seconds s, $jobs processes, $(ls "$corpus" | wc -l) inputs in fuzz/corpus/$target"
  status=0
  (cd "$work/$target" && "$build/fuzz/$target" -fork="$jobs" -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=3072 -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
    -artifact_prefix="$work/$target/artifacts/" "$work/$target/corpus" "$corpus") \
    >"$work/$target/log" 2>&1 || status=$?
  executions=$(grep -oE '^#[0-9]+' "$work/$target/log" | tail -n 1 | tr -d '#')
  summary+=("$(printf '%-28s %10s executions in %s s' "$target" "${executions:-0}" "$seconds")")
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
