#!/usr/bin/env bash
# `kolvanelz scan` of the 8 MiB synthetic ROM as a user runs it (the scan
# and the exact check of every block), with -j 1 and -j of every core,
# measured by hyperfine. Needs the bench preset's build:
#   cmake --preset bench && cmake --build --preset bench && bench/cli_scan.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
command -v hyperfine >/dev/null || { echo "cli_scan.sh: needs hyperfine (apt-get install hyperfine)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/synthetic_rom_writer" "$work/rom.bin" 8
hyperfine --warmup 3 --runs 20 \
    "$build/cli/kolvanelz scan $work/rom.bin -j 1" \
    "$build/cli/kolvanelz scan $work/rom.bin -j $(nproc)"
