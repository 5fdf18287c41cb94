#!/usr/bin/env bash
# Throughput of `kolvanelz pack IN... -d DIR` as a build script calls it:
# 256 assets of 16 KiB (the built library's machine code, the headers and
# the README: code and text, as a ROM's assets are; ASSETS=512 for more)
# packed into a fresh folder with -j 1, -j 4 and -j of every core, measured
# by hyperfine in ROUNDS=5 rounds of RUNS=3 runs a command, so that the
# commands take turns on a busy machine, and printed as a table
# (bench/program_report.py).
#
# Two kinds of fresh folder: one whose predecessor was moved aside (removed
# once the run is over), and one whose predecessor was deleted just before,
# as `rm -rf DIR && kolvanelz pack ... -d DIR` does. The second is slower on
# ext4 without a journal: there every new file's inode is looked for past
# the inodes deleted in the last 30 seconds, which the threads do at once.
#   bench/cli_batch_pack.sh [build/bench/cli/kolvanelz]
set -euo pipefail
cd "$(dirname "$0")/.."

program=$(realpath "${1:-build/ci/cli/kolvanelz}")
library=$(dirname "$program")/../codec
command -v hyperfine >/dev/null || { echo "cli_batch_pack.sh: needs hyperfine (apt-get install hyperfine)" >&2; exit 1; }

assets=${ASSETS:-256}
rounds=${ROUNDS:-5}
runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/assets" "$work/aside"
# Code and text, cut into 16 KiB assets.
while [[ $(stat -c %s "$work/source" 2>/dev/null || echo 0) -lt $((assets * 16384)) ]]; do
    cat "$library"/libkolvanelz.so.*.* codec/include/*.h README.md samples/sample_text.txt >>"$work/source"
done
truncate -s $((assets * 16384)) "$work/source"
split -b 16384 -d -a 4 "$work/source" "$work/assets/asset_"
count=$(ls "$work/assets" | wc -l)
bytes=$(cat "$work"/assets/* | wc -c)
echo "$count assets, $bytes bytes; $(nproc) cores"

pack="$program pack $work/assets/* -d $work/out"
aside="if [ -e $work/out ]; then mv $work/out $work/aside/out.\$(date +%s%N); fi"
delete="rm -rf $work/out"
all=$(nproc)
for round in $(seq "$rounds"); do
    hyperfine --warmup 1 --runs "$runs" --export-json "$work/result.$round.json" \
        --prepare "$aside" -n "moved aside|-j 1" "$pack -j 1" \
        --prepare "$aside" -n "moved aside|-j 4" "$pack -j 4" \
        --prepare "$aside" -n "moved aside|-j $all" "$pack -j $all" \
        --prepare "$delete" -n "deleted just before|-j 1" "$pack -j 1" \
        --prepare "$delete" -n "deleted just before|-j 4" "$pack -j 4" \
        --prepare "$delete" -n "deleted just before|-j $all" "$pack -j $all" >&2
    rm -rf "$work/aside" && mkdir "$work/aside"
done
echo
bench/program_report.py batch "$work"/result.*.json
