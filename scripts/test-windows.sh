#!/usr/bin/env bash
# Builds the Windows binaries (the mingw preset: build/mingw/bin holds
# kolvanelz.dll, cui_kolvanelz.exe and the test helpers) and tests them under
# wine: the export, import and version checks, then the tool's end-to-end
# tests of the native build, run against cui_kolvanelz.exe.
#
# scripts/test.sh calls this after the native build (KOLVANELZ_NATIVE_BUILD,
# default build/ci, must hold tests/tool/tool_e2e_test). One wine prefix,
# in a fresh temporary folder, serves the whole run and is removed after it.
set -euo pipefail
cd "$(dirname "$0")/.."

native_build=${KOLVANELZ_NATIVE_BUILD:-build/ci}
bin=$PWD/build/mingw/bin

step() { echo "== $* (${SECONDS}s)"; }

for program in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump wine wineboot wineserver; do
    if ! command -v "$program" >/dev/null; then
        echo "test-windows.sh: $program is missing; scripts/install-deps.sh installs it" >&2
        exit 1
    fi
done

step "building the mingw preset"
cmake --preset mingw
cmake --build --preset mingw

step "creating a wine prefix"
WINEPREFIX=$(mktemp -d)
export WINEPREFIX
# No debug channels, no GUI, and no offer to install Mono or Gecko.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# One server for every program of this run: wine starts slowly only once.
# The server and the services that wineboot starts outlive their parents, so
# they get no descriptor of ours: a pipe they held would never close.
wineserver -p </dev/null >/dev/null 2>&1
if ! wineboot -i </dev/null >"$WINEPREFIX/wineboot.log" 2>&1; then
    cat "$WINEPREFIX/wineboot.log" >&2
    exit 1
fi

step "checking the export, import and version tables"
tests/windows/check_binaries.sh "$bin" codec/include/kolvanelz.h

e2e=$native_build/tests/tool/tool_e2e_test
if [[ -x "$e2e" ]]; then
    step "running the tool's end-to-end tests against cui_kolvanelz.exe"
    KOLVANELZ_TOOL=$bin/cui_kolvanelz.exe \
        KOLVANELZ_TOOL_RUNNER=wine \
        KOLVANELZ_TOOL_TARGET=windows \
        KOLVANELZ_HOLD_FILE=$bin/hold_file.exe \
        "$e2e"
elif [[ -e tests/tool/CMakeLists.txt ]]; then
    echo "test-windows.sh: $e2e is missing; build the native tests first (scripts/test.sh does)" >&2
    exit 1
else
    echo "test-windows.sh: no end-to-end tests of the tool yet"
fi

step "Windows tests passed"
