#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test: the native
# library and tool, then the Windows binaries under wine.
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
