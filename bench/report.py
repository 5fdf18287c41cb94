#!/usr/bin/env python3
"""Turns the JSON of codec_bench into the README's tables.

    build/bench/bench/codec_bench --benchmark_filter=-reference --benchmark_repetitions=5 \
        --benchmark_enable_random_interleaving=true --benchmark_format=json > bench.json
    bench/report.py bench.json [more.json ...]

With random interleaving, each repetition is a round that runs every
benchmark once, in a shuffled order: the ratio of two benchmarks is taken
round by round (the same moment of a busy machine), and the tables show the
median over all rounds of all files and, in brackets, the lowest and highest.
Times are the medians of the rounds. Ratios are ours over theirs: below 1 we
are faster.
"""
import json
import statistics
import sys
from collections import defaultdict

SIZES = ["1k", "4k", "16k"]


def load(paths):
    """{(kind, data): [seconds per call, by round]} and {(kind, data): packed}."""
    times = defaultdict(dict)
    packed = {}
    for run_number, path in enumerate(paths):
        with open(path) as f:
            runs = json.load(f)["benchmarks"]
        for run in runs:
            if run.get("run_type", "iteration") != "iteration":
                continue
            name = run["run_name"].split("/iterations")[0]
            kind, _, data = name.partition("/")
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
            round_id = (run_number, run.get("repetition_index", 0))
            times[(kind, data)][round_id] = run["real_time"] * scale
            if "packed" in run:
                packed[(kind, data)] = run["packed"]
            if "faults" in run:
                packed[(kind, data, "faults")] = max(run["faults"], packed.get((kind, data, "faults"), 0.0))
    return times, packed


class Table:
    def __init__(self, times, packed):
        self.times, self.packed = times, packed
        known = ["code", "text", "tiles", "random", "one_byte", "two_letters", "tile_sheet", "near_repeats",
                 "tilemap"]
        present = {data for _, data in times if "." not in data}
        self.inputs = [d for d in known if d in present] + sorted(present - set(known))

    def has(self, kind, data):
        return (kind, data) in self.times

    def median(self, kind, data):
        return statistics.median(self.times[(kind, data)].values())

    def ratios(self, ours, theirs, inputs):
        """Ratios of the summed times over `inputs`, round by round."""
        rounds = None
        for d in inputs:
            keys = set(self.times[(ours, d)]) & set(self.times[(theirs, d)])
            rounds = keys if rounds is None else rounds & keys
        result = []
        for r in sorted(rounds or []):
            a = sum(self.times[(ours, d)][r] for d in inputs)
            b = sum(self.times[(theirs, d)][r] for d in inputs)
            result.append(a / b)
        return result

    def ratio_text(self, ours, theirs, inputs):
        inputs = [d for d in inputs if self.has(ours, d) and self.has(theirs, d)]
        r = self.ratios(ours, theirs, inputs)
        if not r:
            return "-"
        return f"{statistics.median(r):.2f} ({min(r):.2f}–{max(r):.2f})"

    def total(self, kind):
        return sum(self.median(kind, d) for d in self.inputs if self.has(kind, d))

    def rows_then_total(self):
        """A table's rows: each input's, then the total's, as (name, the
        inputs it covers, its time of a kind)."""
        for d in self.inputs:
            yield d, [d], lambda kind, d=d: self.median(kind, d)
        yield "total", self.inputs, self.total


def fmt_time(seconds):
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds * 1e6:.1f} us"


def main():
    t = Table(*load(sys.argv[1:]))
    rounds = len(next(iter(t.times.values())))
    print(f"{rounds} rounds; ratio: median (lowest–highest) of the rounds\n")

    peers = [("zlib_level1", "zlib -1"), ("libdeflate_level1", "libdeflate -1"), ("lz4", "lz4")]
    print("| input | `compress` | " + " | ".join(f"{n} | ours / {n}" for _, n in peers) + " |")
    print("|---|---:|" + "---:|---:|" * len(peers))
    for d, ds, get in t.rows_then_total():
        ours = get("compress")
        cells = []
        for kind, _ in peers:
            theirs = get(kind)
            cells.append(f"{fmt_time(theirs)} | {t.ratio_text('compress', kind, ds)}")
        print(f"| {d} | {fmt_time(ours)} | " + " | ".join(cells) + " |")
    print()

    print("Cost per byte over block size (the same data: its first 1, 4 and 16 KiB packed again and again,"
          " or all 64 KiB cut into blocks of that size, packed one after another):\n")
    print("| input | packer | blocks | " + " | ".join(SIZES + ["64k"]) + " | 64k / 1k |")
    print("|---|---|---|" + "---:|" * (len(SIZES) + 2))
    for base in ("code", "text"):
        for kind in ("compress", "zlib_level1", "libdeflate_level1"):
            for blocks, prefix in (("a prefix, repeated", ""), ("pieces in turn", "pieces")):
                names = [f"{base}.{prefix}{s}" for s in SIZES] + [base]
                if not all(t.has(kind, n) for n in names):
                    continue
                sizes = [65535 if prefix else int(s[:-1]) * 1024 for s in SIZES] + [65535]
                per_byte = [t.median(kind, n) / size * 1e9 for n, size in zip(names, sizes)]
                print(f"| {base} | {kind} | {blocks} | " + " | ".join(f"{p:.2f} ns" for p in per_byte)
                      + f" | {per_byte[-1] / per_byte[0]:.2f} |")
    print()

    print("Page faults per call (the most of any round) and the compressor objects:\n")
    print("| input | `compress` faults | compressor object | faults | optimal faults | compressor object (optimal) | faults |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for d in t.inputs:
        f = lambda k: t.packed.get((k, d, "faults"), float("nan"))
        print(f"| {d} | {f('compress'):.2f} | {fmt_time(t.median('compressor', d))} | {f('compressor'):.2f} "
              f"| {f('compress_optimal'):.2f} | {fmt_time(t.median('compressor_optimal', d))} | {f('compressor_optimal'):.2f} |")
    print()

    print("| input | `decompress` | bounded | bounded / plain | lz4 safe | ours / lz4 | zlib inflate | libdeflate | ours / libdeflate |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for d, ds, get in t.rows_then_total():
        print(f"| {d} | {fmt_time(get('decompress'))} | {fmt_time(get('decompress_bounded'))} "
              f"| {t.ratio_text('decompress_bounded', 'decompress', ds)} | {fmt_time(get('lz4_decompress'))} "
              f"| {t.ratio_text('decompress', 'lz4_decompress', ds)} | {fmt_time(get('zlib_inflate'))} "
              f"| {fmt_time(get('libdeflate_inflate'))} | {t.ratio_text('decompress', 'libdeflate_inflate', ds)} |")
    print()

    print("| input | `compress` bytes | optimal bytes | zlib -9 bytes | libdeflate -12 bytes | optimal | libdeflate -12 | optimal / libdeflate -12 | zlib -9 | optimal / zlib -9 |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    for d, ds, get in t.rows_then_total():
        sizes = "| | | | |" if d == "total" else (
            f"| {t.packed[('compress', d)]:.0f} | {t.packed[('compress_optimal', d)]:.0f} "
            f"| {t.packed[('zlib_level9', d)]:.0f} | {t.packed[('libdeflate_level12', d)]:.0f} |")
        print(f"| {d} {sizes} {fmt_time(get('compress_optimal'))} | {fmt_time(get('libdeflate_level12'))} "
              f"| {t.ratio_text('compress_optimal', 'libdeflate_level12', ds)} | {fmt_time(get('zlib_level9'))} "
              f"| {t.ratio_text('compress_optimal', 'zlib_level9', ds)} |")


if __name__ == "__main__":
    main()
