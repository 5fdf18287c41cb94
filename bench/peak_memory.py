#!/usr/bin/env python3
"""Runs a command (its output discarded) and prints its peak resident memory
in KiB, as the kernel counts it for the finished child (wait4's ru_maxrss):
no other tool needed.

    bench/peak_memory.py build/bench/cli/kolvanelz scan rom.bin -j 1
"""
import os
import subprocess
import sys


def peak_kib(command):
    with open(os.devnull, "wb") as nothing:
        child = subprocess.Popen(command, stdout=nothing, stderr=nothing)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"peak_memory.py: {' '.join(command)} ended with status {child.returncode}")
    return usage.ru_maxrss


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    print(peak_kib(sys.argv[1:]))
