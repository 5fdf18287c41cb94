#!/usr/bin/env python3
"""Turns the JSON of codec_bench into the README's tables.

    build/bench/bench/codec_bench --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true --benchmark_format=json > bench.json
    bench/report.py bench.json
"""
import json
import sys


def load(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    table = {}
    for run in runs:
        if run.get("aggregate_name", "median") != "median":
            continue
        name = run["run_name"].split("/iterations")[0]
        kind, _, data = name.partition("/")
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
        table[(kind, data)] = (run["real_time"] * scale, run.get("packed"))
    return table


def main():
    table = load(sys.argv[1])
    inputs = []
    for kind, data in table:
        if data not in inputs:
            inputs.append(data)

    def ms(kind, data):
        return table.get((kind, data), (None, None))[0]

    def size(kind, data):
        return table.get((kind, data), (None, None))[1]

    print("| input | `compress` | zlib level 6 | zlib / ours | exhaustive reference | reference / ours |")
    print("|---|---:|---:|---:|---:|---:|")
    for d in inputs:
        ours, zlib, ref = ms("compress", d), ms("zlib_level6", d), ms("compress_reference", d)
        ref_text = f"{ref / 1000:.2f} s | {ref / ours:,.0f}x" if ref else "- | -"
        print(f"| {d} | {ours:.2f} ms | {zlib:.2f} ms | {zlib / ours:.2f} | {ref_text} |")
    print()
    print("| input | `decompress` | zlib inflate | inflate / ours |")
    print("|---|---:|---:|---:|")
    for d in inputs:
        ours, zlib = ms("decompress", d), ms("zlib_inflate", d)
        print(f"| {d} | {ours * 1000:.1f} us | {zlib * 1000:.1f} us | {zlib / ours:.2f} |")
    print()
    print("| input | `compress` bytes | optimal bytes | saved | optimal | zlib level 9 |")
    print("|---|---:|---:|---:|---:|---:|")
    total_opt = total_z9 = 0.0
    for d in inputs:
        exact, optimal = size("compress", d), size("compress_optimal", d)
        opt, z9 = ms("compress_optimal", d), ms("zlib_level9", d)
        total_opt += opt
        total_z9 += z9
        saved = exact - optimal
        print(f"| {d} | {exact:.0f} | {optimal:.0f} | {saved:.0f} ({100 * saved / exact:.1f} %) | {opt:.2f} ms | {z9:.2f} ms |")
    print(f"| total | | | | {total_opt:.1f} ms | {total_z9:.1f} ms |")


if __name__ == "__main__":
    main()
