#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test: the native
# library and tool, the bindings, the Windows binaries under wine, then the
# format check, the sanitizer suite, the long tests and the fuzz targets.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset ci
cmake --build --preset ci
ctest --preset ci

if [[ "${KOLVANELZ_BINDINGS:-1}" == 1 ]]; then scripts/test-bindings.sh; fi

if [[ "${KOLVANELZ_WINDOWS:-1}" == 1 ]]; then
  scripts/test-windows.sh
fi

# The format, the sanitizer suite, the long tests and the fuzz targets
# (scripts/ci-checks.sh; KOLVANELZ_CI_CHECKS=0 leaves them out).
if [[ "${KOLVANELZ_CI_CHECKS:-1}" == 1 ]]; then
  scripts/ci-checks.sh
fi
