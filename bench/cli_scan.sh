#!/usr/bin/env bash
# `kolvanelz scan` as a user runs it (the scan and the exact check of every
# block), measured by hyperfine in ROUNDS=3 rounds of RUNS=5 runs a
# command (the commands take turns on a busy machine) and printed as a
# table (bench/program_report.py) with each input's time per MiB over the
# ROM's and its peak memory (bench/peak_memory.py): the 8 MiB synthetic ROM
# with -j 1 and -j of every core; 8 MiB of each periodic pattern that makes
# every period a credible block (the scan's worst case once); and two
# near-periodic inputs, a pattern with a byte changed every so many periods
# as the periodic fuzz target makes them (a method byte in the pattern).
# Needs the bench preset's build:
#   cmake --preset bench && cmake --build --preset bench && bench/cli_scan.sh
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/bench}
rounds=${ROUNDS:-3}
runs=${RUNS:-5}
command -v hyperfine >/dev/null || { echo "cli_scan.sh: needs hyperfine (apt-get install hyperfine)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/synthetic_rom_writer" "$work/rom.bin" 8
# PATTERN (hex) repeated to 8 MiB, the last byte of every EVERY-th period
# raised by 1 + its number (0: none).
periodic() {
    python3 - "$1" "$2" "$work/$3.bin" <<'PY'
import sys
pattern, every, out = bytes.fromhex(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
length = 8 << 20
data = bytearray((pattern * (length // len(pattern) + 1))[:length])
if every:
    step = every * len(pattern)
    for n, at in enumerate(range(step - 1, length, step)):
        data[at] = (data[at] + 1 + n) & 0xFF
open(out, "wb").write(data)
PY
}
periodic 00327fa7 0 p_00327fa7
periodic 003200ff7f88 0 p_003200ff7f88
periodic 00318000 0 p_00318000
periodic 580000000000310d7a 88 near_580000000000310d7a_every_88
periodic 58320060310d7a 255 near_58320060310d7a_every_255

program="$build/cli/kolvanelz"
names=(rom p_00327fa7 p_003200ff7f88 p_00318000 near_580000000000310d7a_every_88 near_58320060310d7a_every_255)
commands=(-n "rom|8|-j 1" "$program scan $work/rom.bin -j 1" -n "rom|8|-j $(nproc)" "$program scan $work/rom.bin -j $(nproc)")
for name in "${names[@]:1}"; do
    commands+=(-n "$name|8|-j 1" "$program scan $work/$name.bin -j 1")
done
for round in $(seq "$rounds"); do
    hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/result.$round.json" "${commands[@]}" >&2
done
for name in "${names[@]}"; do
    echo "$name $(bench/peak_memory.py "$program" scan "$work/$name.bin" -j 1)"
done >"$work/peaks.txt"
echo
bench/program_report.py scan "$work/peaks.txt" "$work"/result.*.json
