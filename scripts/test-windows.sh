#!/usr/bin/env bash
# Builds the Windows binaries (the mingw preset: build/mingw/bin holds
# kolvanelz.dll, cui_kolvanelz.exe and the test helpers) and tests them under
# wine: the export, import and version checks, the release zip (unpacked
# and run), then the tool's end-to-end tests of the native build, run
# against cui_kolvanelz.exe.
#
# scripts/test.sh calls this after the native build (KOLVANELZ_NATIVE_BUILD,
# default build/ci, must hold tests/tool/tool_e2e_test). One fresh temporary
# folder holds the run's wine prefix and serves as the temporary folder of
# everything the run starts (wine keeps its server's folder there, the tests
# their case folders); the run fails when anything but wine's server folder
# is left in it, and the whole folder is removed at the end.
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
run_dir=$(mktemp -d)
export WINEPREFIX=$run_dir/prefix TMPDIR=$run_dir/tmp
mkdir "$WINEPREFIX" "$TMPDIR"
# No debug channels, no GUI, and no offer to install Mono or Gecko.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
stop_wine() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
}
trap 'stop_wine; rm -rf "$run_dir"' EXIT
# One server for every program of this run: wine starts slowly only once.
# The server and the services that wineboot starts outlive their parents, so
# they get no descriptor of ours: a pipe they held would never close.
wineserver -p </dev/null >/dev/null 2>&1
if ! wineboot -i </dev/null >"$run_dir/wineboot.log" 2>&1; then
    cat "$run_dir/wineboot.log" >&2
    exit 1
fi

step "checking the export, import and version tables"
tests/windows/check_binaries.sh "$bin" codec/include/kolvanelz.h

step "packing the release zip and running its programs from a fresh folder"
cmake --build --preset mingw --target package >/dev/null
tests/windows/check_release_zip.sh build/mingw "$bin"

e2e=$native_build/tests/tool/tool_e2e_test
if [[ ! -x "$e2e" ]]; then
    echo "test-windows.sh: $e2e is missing; build the native tests first (scripts/test.sh does)" >&2
    exit 1
fi
step "running the tool's end-to-end tests against cui_kolvanelz.exe"
KOLVANELZ_TOOL=$bin/cui_kolvanelz.exe \
    KOLVANELZ_TOOL_RUNNER=wine \
    KOLVANELZ_TOOL_TARGET=windows \
    KOLVANELZ_HOLD_FILE=$bin/hold_file.exe \
    "$e2e"

cli_e2e=$native_build/tests/cli/cli_e2e_test
if [[ -x "$cli_e2e" ]]; then
    step "running kolvanelz's end-to-end tests against kolvanelz.exe"
    # Wine reads the command line in the locale's encoding: UTF-8 carries
    # the tests' Unicode file names.
    LC_ALL=C.UTF-8 \
        KOLVANELZ_CLI=$bin/kolvanelz.exe \
        KOLVANELZ_TOOL_RUNNER=wine \
        KOLVANELZ_TOOL_TARGET=windows \
        "$cli_e2e"
fi

step "checking that the run left nothing behind"
stop_wine
# The server leaves its folder (named wine-XXXXXX) behind when it ends; it
# is ours to remove. Anything else is a test that did not clean up.
rm -rf "$TMPDIR"/wine-*
leftovers=$(ls -A "$TMPDIR")
if [[ -n "$leftovers" ]]; then
    echo "test-windows.sh: left behind in the temporary folder:" >&2
    echo "$leftovers" | sed 's/^/  /' >&2
    exit 1
fi

step "Windows tests passed"
