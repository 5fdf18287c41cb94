#!/usr/bin/env bash
# Builds the default preset and runs the console tool on the bundled sample,
# in a temporary folder: unpacks the block at offset 1000 (hexadecimal) of
# samples/kolvane_sample.bin, then packs the unpacked file again.
set -euo pipefail
cd "$(dirname "$0")/.."

# The demo needs no Windows toolchain unless asked for one.
KOLVANELZ_WINDOWS=${KOLVANELZ_WINDOWS:-0} scripts/install-deps.sh
cmake --preset default
# Only the program: the demo needs neither the tests nor the benchmarks.
cmake --build --preset default --target cui_kolvanelz

tool=$PWD/build/default/tool/cui_kolvanelz
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp samples/kolvane_sample.bin "$work/"
cd "$work"

echo
echo "== cui_kolvanelz kolvane_sample.bin 1000"
"$tool" kolvane_sample.bin 1000
echo
echo "== cui_kolvanelz kolvane_sample.1000.bin"
"$tool" kolvane_sample.1000.bin
echo
echo "== files written"
ls -l
echo
echo "== the unpacked block, kolvane_sample.1000.bin (first lines)"
head -n 4 kolvane_sample.1000.bin
