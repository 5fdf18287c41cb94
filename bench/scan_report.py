#!/usr/bin/env python3
"""Turns the JSON of scan_bench into the README's table of `kolvanelz_scan`.

    build/bench/bench/scan_bench --benchmark_repetitions=5 --benchmark_format=json > scan.json
    bench/scan_report.py scan.json

Each row: the median of the repetitions and, in brackets, the fastest and
slowest; the speed; the time over the ROM's with the same checks (the 8 MiB
synthetic ROM, BM_scan_8mib without exact checks, BM_scan_8mib_check_exact
with them); the blocks found. Periodic inputs are named by their pattern; /0
is without exact checks, any other argument with them.
"""
import json
import statistics
import sys
from collections import defaultdict


def load(path):
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    times, rates, blocks = defaultdict(list), defaultdict(list), {}
    for run in runs:
        if run.get("run_type", "iteration") != "iteration":
            continue
        name = run["run_name"]
        times[name].append(run["real_time"] * scale[run["time_unit"]])
        rates[name].append(run.get("bytes_per_second", 0.0))
        blocks[name] = run.get("blocks")
    return times, rates, blocks


def checks_exactly(name):
    return "check_exact" in name or ("/" in name and not name.endswith("/0"))


def main():
    times, rates, blocks = load(sys.argv[1])
    yardstick = {False: statistics.median(times["BM_scan_8mib"]),
                 True: statistics.median(times["BM_scan_8mib_check_exact"])}
    rounds = min(len(t) for t in times.values())
    print(f"{rounds} repetitions; time: median (fastest–slowest)\n")
    print("| benchmark | exact checks | time | speed | / the ROM's | blocks |")
    print("|---|---|---:|---:|---:|---:|")
    for name, t in times.items():
        exact = checks_exactly(name)
        median = statistics.median(t)
        speed = statistics.median(rates[name]) / 2**30
        found = f"{blocks[name]:.0f}" if blocks[name] is not None else ""
        print(f"| {name.split('/')[0]} | {'yes' if exact else 'no'} | {median * 1e3:.2f} ms "
              f"({min(t) * 1e3:.2f}–{max(t) * 1e3:.2f}) | {speed:.2f} GiB/s "
              f"| {median / yardstick[exact]:.2f} | {found} |")


if __name__ == "__main__":
    main()
