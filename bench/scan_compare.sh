#!/usr/bin/env bash
# Compares what two builds of `kolvanelz scan --json` print on the inputs
# the scan's speed work must leave alone: synthetic ROMs, the bundled
# samples, periodic and near-periodic files (a pattern with an edit every N
# periods, two patterns in turn, runs inside a pattern) and the scan fuzz
# corpora (fuzz_scan_periodic's inputs expanded as the target does). Prints
# each file that differs and fails then.
#   bench/scan_compare.sh OLD_KOLVANELZ NEW_KOLVANELZ [SYNTHETIC_ROM_WRITER]
set -euo pipefail
cd "$(dirname "$0")/.."

old=$1
new=$2
writer=${3:-build/bench/bench/synthetic_rom_writer}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in"
"$writer" "$work/in/rom8.bin" 8
"$writer" "$work/in/rom1.bin" 1
cp samples/*.bin "$work/in/"
i=0
for f in fuzz/corpus/fuzz_scan/*; do cp "$f" "$work/in/fuzz_scan_$((i++)).bin"; done
python3 - "$work/in" fuzz/corpus/fuzz_scan_periodic <<'PY'
import os, sys
out, corpus = sys.argv[1], sys.argv[2]

def periodic(pattern, length, every, edit=lambda b, n: (b + 1 + n) & 0xFF):
    rom = bytearray((pattern * (length // len(pattern) + 1))[:length])
    if every:
        step, n = every * len(pattern), 0
        for at in range(step - 1, length, step):
            rom[at] = edit(rom[at], n)
            n += 1
    return rom

# fuzz_scan_periodic's inputs, as the target builds them.
for name in sorted(os.listdir(corpus)):
    data = open(os.path.join(corpus, name), 'rb').read()
    if not data:
        continue
    selector = data[1] | data[2] << 8 if len(data) > 2 else 0
    length = (64 << 10) + ((1 << 20) - (64 << 10)) * selector // 65535
    every = data[3] if len(data) > 3 else 0
    pattern = data[4:4 + 256] or b'\0'
    open(os.path.join(out, 'periodic_corpus_' + name + '.bin'), 'wb').write(periodic(pattern, length, every))

mib = 1 << 20
shapes = {
    'p00327fa7': (bytes.fromhex('00327fa7'), 8 * mib, 0),
    'p003200ff7f88': (bytes.fromhex('003200ff7f88'), 8 * mib, 0),
    'p00318000': (bytes.fromhex('00318000'), 8 * mib, 0),
    'n58320060310d7a_255': (bytes.fromhex('58320060310d7a'), 8 * mib, 255),
    'n00320060310d7a_255': (bytes.fromhex('00320060310d7a'), 2 * mib, 255),
    'n58000000000000310d7a_88': (bytes.fromhex('580000000000310d7a'), 8 * mib, 88),
    'n0032_7fa7_17': (bytes.fromhex('00327fa7'), 2 * mib, 17),
    'n00318000_3': (bytes.fromhex('00318000'), 2 * mib, 3),
    'n003231ff6931a7_40': (bytes.fromhex('003231ff6931a7'), 2 * mib, 40),
    'n00327f97_221': (bytes.fromhex('00327f97'), 2 * mib, 221),
    'n00327f7f_219': (bytes.fromhex('00327f7f'), 2 * mib, 219),
    'n0032_20': (bytes.fromhex('0032'), 2 * mib, 20),
    'n003188813f363101807e807f327f_29': (bytes.fromhex('003188813f363101807e807f327f'), 2 * mib, 29),
    'n00327f97_3': (bytes.fromhex('00327f97'), 1 * mib, 3),
}
for name, (pattern, length, every) in shapes.items():
    open(os.path.join(out, name + '.bin'), 'wb').write(periodic(pattern, length, every))
# Two patterns in turn, and a pattern with a run of one byte inside it.
two = (bytes.fromhex('00327fa7') * 37 + bytes.fromhex('00318000') * 11)
open(os.path.join(out, 'two_patterns.bin'), 'wb').write(periodic(two, 2 * mib, 5))
two = (bytes.fromhex('7e31017f00') * 21 + bytes.fromhex('003231ff') * 17)
open(os.path.join(out, 'two_patterns_short_walks.bin'), 'wb').write(periodic(two, 2 * mib, 0))
run = bytes.fromhex('0032') + b'\x7f' * 9 + bytes.fromhex('a788')
open(os.path.join(out, 'run_inside.bin'), 'wb').write(periodic(run, 2 * mib, 31))
PY
status=0
for f in "$work"/in/*; do
    "$old" scan --json -j 1 "$f" >"$work/old.json" 2>/dev/null || true
    "$new" scan --json -j 1 "$f" >"$work/new.json" 2>/dev/null || true
    if ! cmp -s "$work/old.json" "$work/new.json"; then
        echo "differs: $(basename "$f")"
        status=1
    fi
done
echo "compared $(ls "$work/in" | wc -l) files"
exit $status
