"""The Python module against the C library on the same 64 KiB inputs, in
one run: python bench_python.py NATIVE_TIMING_LIBRARY INPUT... prints the
tables.

The C side is native_timing.c's native_batch_ns(), loaded with ctypes and
called once per batch (its own loop makes the calls), so that C batches and
Python batches take turns in this one thread, moments apart: ten turns per
input, each side keeping its fastest batch. A batch lasts at least 0.1 s of
the thread's CPU time.
"""

import ctypes
import sys
from itertools import repeat
import threading
import time
from pathlib import Path

import kolvanelz

TURNS = 10
BATCH_NS = 100_000_000
COMPRESS, DECOMPRESS = 0, 1


def calibrate(batch):
    """The number of calls that makes a batch last BATCH_NS."""
    calls = 1
    while batch(calls) < BATCH_NS:
        calls *= 2
    return calls


def python_batch(function, argument):
    """Calls as a program makes them: function(argument) in a loop."""

    def batch(calls):
        start = time.thread_time_ns()
        for _ in repeat(None, calls):
            function(argument)
        return time.thread_time_ns() - start

    return batch


def native_batch(library, operation, data):
    def batch(calls):
        ns = library.native_batch_ns(operation, data, len(data), calls)
        if ns < 0:
            raise RuntimeError("the native side failed")
        return ns

    return batch


def fastest_per_call(batches):
    """Each batch's fastest time per call, the batches taking turns."""
    counts = [calibrate(batch) for batch in batches]
    best = [float("inf")] * len(batches)
    for _ in range(TURNS):
        for i, batch in enumerate(batches):
            best[i] = min(best[i], batch(counts[i]) / counts[i])
    return best


def show(ns):
    return f"{ns / 1000:.1f} us" if ns < 1_000_000 else f"{ns / 1e6:.2f} ms"


def speed_table(library, files):
    print("| input | C compress | Python compress | Python / C | C decompress | Python decompress | Python / C |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for file in files:
        data = Path(file).read_bytes()
        block = kolvanelz.compress(data)
        assert kolvanelz.decompress(block) == data
        c_compress, py_compress, c_decompress, py_decompress = fastest_per_call(
            [
                native_batch(library, COMPRESS, data),
                python_batch(kolvanelz.compress, data),
                native_batch(library, DECOMPRESS, data),
                python_batch(kolvanelz.decompress, block),
            ]
        )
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
        for _ in range(5):
            threads = [threading.Thread(target=work, args=(packs // count,)) for _ in range(count)]
            start = time.perf_counter_ns()
            for t in threads:
                t.start()
            for t in threads:
                t.join()
            best = min(best, time.perf_counter_ns() - start)
        single = single or best
        print(f"| {count} | {show(best)} | {single / best:.2f} |")


def main(library_path, files):
    library = ctypes.CDLL(library_path)
    library.native_batch_ns.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_int32, ctypes.c_long]
    library.native_batch_ns.restype = ctypes.c_double
    speed_table(library, files)
    threads_table(files)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
