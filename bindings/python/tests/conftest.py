"""Inputs the tests pack: small generators of ROM-like data.

Every generator is deterministic (its own random.Random), so a failure
shows the same bytes again.
"""

import random

WORDS = b"the of and sword castle dragon key door opens you found a an is to not here gold".split()


def text(length, salt=1):
    """Words and spaces: what translation patches pack."""
    rng = random.Random(salt)
    out = bytearray()
    while len(out) < length:
        out += rng.choice(WORDS) + (b"\n" if rng.random() < 0.1 else b" ")
    return bytes(out[:length])


def tiles(length, salt=2):
    """4-bit pixels in 32-byte tiles: transparent runs, outlines, repeated tiles."""
    rng = random.Random(salt)
    made = []
    out = bytearray()
    while len(out) < length:
        if made and rng.random() < 0.3:
            out += rng.choice(made)
            continue
        tile = bytearray(32)
        for i in range(rng.randrange(4, 28), 32):
            tile[i] = rng.choice((0x11, 0x12, 0x21, 0x33, 0x3F, 0xF3))
        made.append(bytes(tile))
        out += tile
    return bytes(out[:length])


def noise(length, salt=3):
    """Bytes no packer shrinks: the stored block."""
    return random.Random(salt).randbytes(length)


def few_letters(length, salt=4):
    """A random two-letter alphabet: long matches hidden among many candidates."""
    rng = random.Random(salt)
    return bytes(rng.choice(b"ab") for _ in range(length))


KINDS = {"text": text, "tiles": tiles, "noise": noise, "few_letters": few_letters}
