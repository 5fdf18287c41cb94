#!/usr/bin/env bash
# `kolvanelz scan` as a user runs it (the scan and the exact check of every
# block), measured by hyperfine: the 8 MiB synthetic ROM with -j 1 and -j of
# every core, and 8 MiB of each periodic pattern that makes every period a
# credible block (the scan's worst case), with -j 1. Needs the bench
# preset's build:
#   cmake --preset bench && cmake --build --preset bench && bench/cli_scan.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
command -v hyperfine >/dev/null || { echo "cli_scan.sh: needs hyperfine (apt-get install hyperfine)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/synthetic_rom_writer" "$work/rom.bin" 8
# A pattern doubled until it fills 8 MiB (its length divides 8 MiB or the
# file is cut there).
periodic() {
    printf "$1" >"$work/$2"
    while [[ $(stat -c %s "$work/$2") -lt $((8 << 20)) ]]; do
        cat "$work/$2" "$work/$2" >"$work/$2.next" && mv "$work/$2.next" "$work/$2"
    done
    truncate -s $((8 << 20)) "$work/$2"
}
periodic '\x00\x32\x7f\xa7' p_00327fa7.bin
periodic '\x00\x32\x00\xff\x7f\x88' p_003200ff7f88.bin
periodic '\x00\x31\x80\x00' p_00318000.bin
hyperfine -N --warmup 3 --runs 20 --export-markdown "$work/result.md" \
    "$build/cli/kolvanelz scan $work/rom.bin -j 1" \
    "$build/cli/kolvanelz scan $work/rom.bin -j $(nproc)" \
    "$build/cli/kolvanelz scan $work/p_00327fa7.bin -j 1" \
    "$build/cli/kolvanelz scan $work/p_003200ff7f88.bin -j 1" \
    "$build/cli/kolvanelz scan $work/p_00318000.bin -j 1"
sed "s|$work/||g" "$work/result.md"
