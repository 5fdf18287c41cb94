"""Threads pack at once: each call has a compressor of its own and the GIL is
released while the library works, so results stay those of one thread."""

import threading

import kolvanelz
from conftest import few_letters, text, tiles

ROUNDS = 20


def test_two_threads_packing_at_once_get_their_own_blocks():
    inputs = [text(65535), tiles(65535)]
    expected = [kolvanelz.compress(data) for data in inputs]
    expected_optimal = [kolvanelz.compress_optimal(data) for data in inputs]
    start = threading.Barrier(2)
    mismatches = []

    def pack(i):
        start.wait()
        for _ in range(ROUNDS):
            if kolvanelz.compress(inputs[i]) != expected[i]:
                mismatches.append(("compress", i))
            if kolvanelz.compress_optimal(inputs[i]) != expected_optimal[i]:
                mismatches.append(("optimal", i))

    threads = [threading.Thread(target=pack, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert mismatches == []


def test_more_threads_than_the_pool_keeps():
    data = [few_letters(4000, salt=i) for i in range(12)]
    expected = [kolvanelz.compress(d) for d in data]
    results = [None] * len(data)
    start = threading.Barrier(len(data))

    def pack(i):
        start.wait()
        results[i] = kolvanelz.compress(data[i])

    threads = [threading.Thread(target=pack, args=(i,)) for i in range(len(data))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == expected
