"""Writes the bindings' benchmark inputs: six files of 65535 bytes (the most
one block holds) into the folder named, the same kinds as the library's
benchmark: machine code, English text, tile graphics, random bytes, one byte
repeated, a random two-letter alphabet."""

import random
import sys
from pathlib import Path

SIZE = 65535


def middle_of(path):
    data = Path(path).read_bytes()
    start = max(0, len(data) // 2 - SIZE // 2)
    return data[start : start + SIZE]


def licence_texts():
    out = b""
    for path in sorted(Path("/usr/share/common-licenses").glob("*")):
        if path.is_file():
            out += path.read_bytes()
        if len(out) >= SIZE:
            break
    return out[:SIZE]


def tiles(rng):
    made, out = [], bytearray()
    while len(out) < SIZE:
        if made and rng.random() < 0.3:
            out += rng.choice(made)
            continue
        tile = bytearray(32)
        for i in range(rng.randrange(4, 28), 32):
            tile[i] = rng.choice((0x11, 0x12, 0x21, 0x33, 0x3F, 0xF3))
        made.append(bytes(tile))
        out += tile
    return bytes(out[:SIZE])


def main(folder):
    rng = random.Random(64)
    inputs = {
        "code": middle_of(sys.executable),
        "text": licence_texts(),
        "tiles": tiles(rng),
        "random": rng.randbytes(SIZE),
        "one_byte": b"\x00" * SIZE,
        "two_letters": bytes(rng.choice(b"ab") for _ in range(SIZE)),
    }
    Path(folder).mkdir(parents=True, exist_ok=True)
    for name, data in inputs.items():
        assert len(data) == SIZE, name
        (Path(folder) / name).write_bytes(data)


if __name__ == "__main__":
    main(sys.argv[1])
