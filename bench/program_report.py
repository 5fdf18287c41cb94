#!/usr/bin/env python3
"""Turns hyperfine's JSON of the installed program into the README's tables.

    bench/program_report.py scan PEAKS.txt RESULT.json [RESULT.json ...]
    bench/program_report.py batch RESULT.json [RESULT.json ...]

The commands are named (hyperfine -n) "INPUT|MIB|-j N" for the scan, where
the input named "rom" is the yardstick, and "FOLDER|-j N" for the batch,
where each folder's "-j 1" is its yardstick. PEAKS.txt holds lines
"INPUT KIB" (bench/peak_memory.py). Several results are rounds: hyperfine
runs one command's runs in a row, so a busy moment of the machine falls on
one command; rounds that each run every command take turns. A time is the
mean ± σ of every run of every round, with the fastest and slowest run; a
ratio is taken round by round, of the means, and shown as the median of the
rounds with the lowest and highest in brackets.
"""
import json
import statistics
import sys


class Rounds:
    def __init__(self, paths):
        self.rounds = []  # per round: {name: [seconds]}
        self.names = []
        for path in paths:
            with open(path) as f:
                results = json.load(f)["results"]
            self.rounds.append({r["command"]: r["times"] for r in results})
            self.names += [r["command"] for r in results if r["command"] not in self.names]

    def times(self, name):
        return [t for r in self.rounds for t in r.get(name, [])]

    def summary(self, name):
        t = self.times(name)
        return {"mean": statistics.mean(t), "stddev": statistics.stdev(t) if len(t) > 1 else 0.0,
                "min": min(t), "max": max(t)}

    def ratio_text(self, slower, faster, scale=1.0):
        """slower's mean over faster's (times scale), round by round."""
        r = sorted(statistics.mean(rd[slower]) / statistics.mean(rd[faster]) * scale
                   for rd in self.rounds if slower in rd and faster in rd)
        if len(r) == 1:
            return f"{r[0]:.2f}"
        return f"{statistics.median(r):.2f} ({r[0]:.2f}–{r[-1]:.2f})"


def ms(seconds):
    return f"{seconds * 1e3:.1f}"


def spread(r):
    return f"{ms(r['mean'])} ± {ms(r['stddev'])} ms ({ms(r['min'])}–{ms(r['max'])})"


def scan(peaks_path, result_paths):
    peaks = {}
    with open(peaks_path) as f:
        for line in f:
            name, kib = line.split()
            peaks[name] = int(kib)
    rounds = Rounds(result_paths)
    yardstick = next(n for n in rounds.names if n.split("|")[0] == "rom" and n.split("|")[2] == "-j 1")
    rom_mib = float(yardstick.split("|")[1])
    print(f"{len(rounds.rounds)} round(s) of hyperfine; per MiB over the ROM's: median (lowest–highest) of the rounds\n")
    print("| input | threads | `kolvanelz scan`: mean ± σ (fastest–slowest) | per MiB "
          "| per MiB / the ROM's | peak memory |")
    print("|---|---|---:|---:|---:|---:|")
    for name in rounds.names:
        what, mib, jobs = name.split("|")
        r = rounds.summary(name)
        ratio = rounds.ratio_text(name, yardstick, rom_mib / float(mib))
        peak = f"{peaks[what] / 1024:.1f} MiB" if what in peaks and jobs == "-j 1" else ""
        print(f"| {what} ({mib} MiB) | {jobs} | {spread(r)} | {ms(r['mean'] / float(mib))} ms | {ratio} | {peak} |")


def batch(result_paths):
    rounds = Rounds(result_paths)
    print(f"{len(rounds.rounds)} round(s) of hyperfine; faster than -j 1: median (lowest–highest) of the rounds\n")
    print("| output folder | threads | `kolvanelz pack IN... -d DIR`: mean ± σ (fastest–slowest) | faster than -j 1 |")
    print("|---|---|---:|---:|")
    for name in rounds.names:
        folder, jobs = name.split("|")
        print(f"| {folder} | {jobs} | {spread(rounds.summary(name))} | {rounds.ratio_text(folder + '|-j 1', name)} |")


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "scan":
        scan(sys.argv[2], sys.argv[3:])
    elif len(sys.argv) >= 3 and sys.argv[1] == "batch":
        batch(sys.argv[2:])
    else:
        sys.exit(__doc__)
