#!/usr/bin/env bash
# Throughput of `kolvanelz pack IN... -d DIR` as a build script calls it:
# 256 assets of 16 KiB (the built library's machine code, the headers and
# the README: code and text, as a ROM's assets are; ASSETS=512 for more)
# packed into a fresh folder with -j 1, -j 4 and -j of every core, measured
# by hyperfine.
#   bench/cli_batch_pack.sh [build/bench/cli/kolvanelz]
set -euo pipefail
cd "$(dirname "$0")/.."

program=$(realpath "${1:-build/ci/cli/kolvanelz}")
library=$(dirname "$program")/../codec
command -v hyperfine >/dev/null || { echo "cli_batch_pack.sh: needs hyperfine (apt-get install hyperfine)" >&2; exit 1; }

assets=${ASSETS:-256}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/assets"
# Code and text, cut into 16 KiB assets.
while [[ $(stat -c %s "$work/source" 2>/dev/null || echo 0) -lt $((assets * 16384)) ]]; do
    cat "$library"/libkolvanelz.so.*.* codec/include/*.h README.md samples/sample_text.txt >>"$work/source"
done
truncate -s $((assets * 16384)) "$work/source"
split -b 16384 -d -a 4 "$work/source" "$work/assets/asset_"
count=$(ls "$work/assets" | wc -l)
bytes=$(cat "$work"/assets/* | wc -c)
echo "$count assets, $bytes bytes; $(nproc) cores"

hyperfine --warmup 1 --runs 10 \
    --prepare "rm -rf $work/out" \
    --export-markdown "$work/result.md" \
    "$program pack $work/assets/* -d $work/out -j 1" \
    "$program pack $work/assets/* -d $work/out -j 4" \
    "$program pack $work/assets/* -d $work/out -j $(nproc)"
cat "$work/result.md"
