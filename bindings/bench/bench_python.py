"""The Python module against the C library on the same 64 KiB inputs, in
one run: python bench_python.py NATIVE_TIMING INPUT... prints a table.

Both sides time the same calls the same way (see native_timing.c): batches
of at least 0.1 s of the thread's CPU time, five of them, the fastest
batch's time per call. The two
sides take turns, five rounds per input, and each keeps its best round, so
that a busy moment of the machine weighs on neither side alone.
"""

import json
import subprocess
import sys
import threading
import time
from pathlib import Path

import kolvanelz


def time_per_call(call):
    calls = 1
    while True:
        start = time.thread_time_ns()
        for _ in range(calls):
            call()
        if time.thread_time_ns() - start >= 100_000_000:
            break
        calls *= 2
    best = float("inf")
    for _ in range(5):
        start = time.thread_time_ns()
        for _ in range(calls):
            call()
        best = min(best, (time.thread_time_ns() - start) / calls)
    return best


def show(ns):
    return f"{ns / 1000:.1f} us" if ns < 1_000_000 else f"{ns / 1e6:.2f} ms"


ROUNDS = 5


def native_times(native_timing, file):
    return json.loads(subprocess.run([native_timing, file], check=True, capture_output=True, text=True).stdout)


def main(native_timing, files):
    print("| input | C compress | Python compress | Python / C | C decompress | Python decompress | Python / C |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for file in files:
        data = Path(file).read_bytes()
        block = kolvanelz.compress(data)
        assert kolvanelz.decompress(block) == data
        c_compress = c_decompress = py_compress = py_decompress = float("inf")
        for _ in range(ROUNDS):
            c = native_times(native_timing, file)
            c_compress, c_decompress = min(c_compress, c["compress_ns"]), min(c_decompress, c["decompress_ns"])
            py_compress = min(py_compress, time_per_call(lambda: kolvanelz.compress(data)))
            py_decompress = min(py_decompress, time_per_call(lambda: kolvanelz.decompress(block)))
        print(
            f"| {Path(file).name} | {show(c_compress)} | {show(py_compress)} | {py_compress / c_compress:.3f} | "
            f"{show(c_decompress)} | {show(py_decompress)} | {py_decompress / c_decompress:.3f} |"
        )


def threads_table(files, packs=64):
    """Wall time of `packs` compress() calls on one thread and split over
    two and four: the GIL is released while the library packs."""
    inputs = [Path(file).read_bytes() for file in files]

    def work(count):
        for i in range(count):
            kolvanelz.compress(inputs[i % len(inputs)])

    print()
    print(f"| threads | {packs} packs | speed-up |")
    print("|---:|---:|---:|")
    single = None
    for count in (1, 2, 4):
        best = float("inf")
        for _ in range(ROUNDS):
            threads = [threading.Thread(target=work, args=(packs // count,)) for _ in range(count)]
            start = time.perf_counter_ns()
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            best = min(best, time.perf_counter_ns() - start)
        single = single or best
        print(f"| {count} | {show(best)} | {single / best:.2f} |")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
    threads_table(sys.argv[2:])
