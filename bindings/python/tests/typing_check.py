"""Type-checked by mypy --strict (never run) against the installed package:
its stubs describe what the module exports and refuse what it refuses.
scripts/test-bindings.sh runs it."""

import mmap

import kolvanelz

rom = bytearray(4096)
blocks: list[kolvanelz.Block] = kolvanelz.scan(rom, min_size=16, check_exact=False)
method: str = blocks[0].method
exact: bool | None = blocks[0].exact
offset: int = blocks[0].offset + blocks[0].packed + blocks[0].unpacked
packed: bytes = kolvanelz.compress(memoryview(rom))
smallest: bytes = kolvanelz.compress_optimal(packed)
unpacked: bytes = kolvanelz.decompress(rom, offset=offset)
as_the_tool_writes: bytes = kolvanelz.decompress(rom, offset, keep_overshoot=True)
size: int = kolvanelz.compressed_size(smallest, 0)
with open(__file__, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
    kolvanelz.scan(mapped)
try:
    kolvanelz.compress(bytes(kolvanelz.MAX_UNPACKED_SIZE + 1))
except kolvanelz.Error as error:
    code: int = error.code
    print(code == kolvanelz.ERROR_BAD_ARGUMENT, kolvanelz.library_version, kolvanelz.__version__)
kolvanelz.compress("text")  # type: ignore[arg-type]
kolvanelz.scan(rom, 16)  # type: ignore[misc]
print(method, exact, unpacked, size)
