#!/usr/bin/env python3
"""Turns the JSON of codec_bench into the README's tables.

    build/bench/bench/codec_bench --benchmark_repetitions=5 \
        --benchmark_report_aggregates_only=true --benchmark_format=json > bench.json
    bench/report.py bench.json

Ratios are our time over zlib's, from the same run: below 1 we are faster.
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
        table[(kind, data)] = {"ms": run["real_time"] * scale, "packed": run.get("packed"), "faults": run.get("faults")}
    return table


def main():
    table = load(sys.argv[1])
    inputs = []
    for _, data in table:
        if data not in inputs:
            inputs.append(data)

    def get(kind, data, field="ms"):
        return table.get((kind, data), {}).get(field)

    def faults(kind, data):
        f = get(kind, data, "faults")
        return "-" if f is None else f"{f:.0f}"

    def total(kind):
        return sum(get(kind, d) or 0.0 for d in inputs)

    print("| input | `compress` | faults | compressor object | faults | zlib level 6 | ours / zlib | exhaustive reference | reference / ours |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for d in inputs:
        ours, obj, zlib, ref = get("compress", d), get("compressor", d), get("zlib_level6", d), get("compress_reference", d)
        ref_text = f"{ref / 1000:.2f} s | {ref / ours:,.0f}x" if ref else "- | -"
        print(f"| {d} | {ours:.2f} ms | {faults('compress', d)} | {obj:.2f} ms | {faults('compressor', d)} "
              f"| {zlib:.2f} ms | {ours / zlib:.2f} | {ref_text} |")
    ours, obj, zlib = total("compress"), total("compressor"), total("zlib_level6")
    print(f"| total | {ours:.2f} ms | | {obj:.2f} ms | | {zlib:.2f} ms | {ours / zlib:.2f} | | |")
    print()
    print("| input | `decompress` | zlib inflate | ours / zlib |")
    print("|---|---:|---:|---:|")
    for d in inputs:
        ours, zlib = get("decompress", d), get("zlib_inflate", d)
        print(f"| {d} | {ours * 1000:.1f} us | {zlib * 1000:.1f} us | {ours / zlib:.2f} |")
    print()
    print("| input | `compress` bytes | optimal bytes | saved | optimal | faults | compressor object | zlib level 9 | ours / zlib |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for d in inputs:
        exact, optimal = get("compress", d, "packed"), get("compress_optimal", d, "packed")
        opt, obj, z9 = get("compress_optimal", d), get("compressor_optimal", d), get("zlib_level9", d)
        saved = exact - optimal
        print(f"| {d} | {exact:.0f} | {optimal:.0f} | {saved:.0f} ({100 * saved / exact:.1f} %) | {opt:.2f} ms "
              f"| {faults('compress_optimal', d)} | {obj:.2f} ms | {z9:.2f} ms | {opt / z9:.2f} |")
    opt, obj, z9 = total("compress_optimal"), total("compressor_optimal"), total("zlib_level9")
    print(f"| total | | | | {opt:.1f} ms | | {obj:.1f} ms | {z9:.1f} ms | {opt / z9:.2f} |")


if __name__ == "__main__":
    main()
