#!/usr/bin/env bash
# Every benchmark table of the README from one run: builds the bench preset,
# then measures the codec against zlib, libdeflate and lz4 in one process
# (codec_bench, tables by bench/report.py), the scan through the shared
# library (scan_bench, bench/scan_report.py), and the installed program:
# `kolvanelz scan` of the ROM-like image and of the periodic and
# near-periodic inputs with their peak memory (bench/cli_scan.sh), and
# `kolvanelz pack IN... -d DIR` with -j 1, -j 4 and -j of every core
# (bench/cli_batch_pack.sh). The tables go to standard output and to
# build/bench/bench-tables.md; the measuring tools' own output to standard
# error.
#   bench/run-all.sh          ROUNDS=5 Google Benchmark repetitions (and
#                             rounds of hyperfine), JOBS=6 build jobs
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${ROUNDS:-5}
export ROUNDS=$rounds
cmake --preset bench >&2
cmake --build --preset bench -j"${JOBS:-6}" >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tables=build/bench/bench-tables.md
bench=build/bench/bench

{
    echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores" \
        "($(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)), load $(cut -d' ' -f1-3 /proc/loadavg)."
    echo
    echo "## The codec against zlib, libdeflate and lz4"
    echo
    "$bench/codec_bench" --benchmark_filter=-reference --benchmark_min_time=0.1 \
        --benchmark_repetitions="$rounds" --benchmark_enable_random_interleaving=true \
        --benchmark_format=json >"$work/codec.json"
    bench/report.py "$work/codec.json"
    echo
    echo "## kolvanelz_scan through the shared library"
    echo
    "$bench/scan_bench" --benchmark_repetitions="$rounds" --benchmark_format=json >"$work/scan.json"
    bench/scan_report.py "$work/scan.json"
    echo
    echo "## kolvanelz scan (hyperfine)"
    bench/cli_scan.sh build/bench
    echo
    echo "## kolvanelz pack IN... -d DIR (hyperfine)"
    echo
    bench/cli_batch_pack.sh build/bench/cli/kolvanelz
} | tee "$tables"
