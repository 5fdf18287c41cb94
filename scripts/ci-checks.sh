#!/usr/bin/env bash
# The checks that follow the test suite in scripts/test.sh (and so in CI):
#   format  clang-format --dry-run --Werror over every tracked C and C++ file
#   asan    the whole CTest suite of the `asan` preset: AddressSanitizer and
#           UndefinedBehaviorSanitizer, any report fails the test
#   long    the whole CTest suite with KOLVANELZ_LONG_TESTS=1 (the 64 KiB
#           comparisons with the reference and the longer sweeps)
#   fuzz    every fuzz target for a fixed time from its corpus (scripts/fuzz.sh)
#   bench   the `bench` preset builds (the benchmarks are run by hand, but
#           they must not stop compiling unnoticed)
# Name steps to run only those (scripts/ci-checks.sh format fuzz); each step
# prints its time.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)

step_format() {
  git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' | xargs -0 clang-format --dry-run --Werror
}

step_asan() {
  cmake --preset asan
  cmake --build --preset asan -j"$jobs"
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --preset asan -j"$jobs"
}

# The `ci` build that scripts/test.sh made serves: the long tests are listed
# there and run when the environment asks for them.
step_long() {
  cmake --preset ci
  cmake --build --preset ci -j"$jobs"
  KOLVANELZ_LONG_TESTS=1 ctest --preset ci -j"$jobs" --no-tests=error
}

step_fuzz() {
  scripts/fuzz.sh
}

step_bench() {
  cmake --preset bench
  cmake --build --preset bench -j"$jobs"
}

steps=("$@")
if ((${#steps[@]} == 0)); then steps=(format bench asan long fuzz); fi
times=()
for step in "${steps[@]}"; do
  if ! declare -F "step_$step" >/dev/null; then
    echo "ci-checks: no step '$step' (format, bench, asan, long, fuzz)" >&2
    exit 2
  fi
  echo "==== ci-checks: $step"
  start=$SECONDS
  "step_$step"
  times+=("$step $((SECONDS - start)) s")
done
echo "==== ci-checks passed: ${times[*]}"
