# Type stubs of the kolvanelz package (its functions live in a C extension).
from typing import Final, Literal, NamedTuple

# bytes, bytearray, memoryview, mmap, array: whatever exports a buffer.
from _typeshed import ReadableBuffer as Buffer

__version__: Final[str]
library_version: Final[str]

ERROR_TRUNCATED_HEADER: Final[int]
ERROR_TRUNCATED_BODY: Final[int]
ERROR_MATCH_BEFORE_START: Final[int]
ERROR_OUTPUT_TOO_SMALL: Final[int]
ERROR_NO_MEMORY: Final[int]
ERROR_BAD_ARGUMENT: Final[int]
MAX_UNPACKED_SIZE: Final[int]
SCAN_DEFAULT_MIN_SIZE: Final[int]

class Error(ValueError):
    """A library error: .code is one of the ERROR_ constants, the message its text."""

    code: int

class Block(NamedTuple):
    """A packed block that scan() found."""

    offset: int
    method: Literal["1", "2"]
    packed: int
    unpacked: int
    exact: bool | None

def compress(data: Buffer, /) -> bytes:
    """One block of data (at most 65535 bytes), exactly as the original packer writes it; even length."""

def compress_optimal(data: Buffer, /) -> bytes:
    """The smallest block the format can hold for data (at most 65535 bytes); even length."""

def decompress(data: Buffer, offset: int = 0, *, keep_overshoot: bool = False) -> bytes:
    """The block at offset unpacked: exactly its header's unpacked size; never reads past data's end.

    keep_overshoot=True keeps every byte the decoder writes, as the console tool does: more than the
    size when the block's last token runs past it."""

def compressed_size(data: Buffer, offset: int = 0) -> int:
    """The length of the block at offset, header included, without a pad byte."""

def scan(data: Buffer, *, min_size: int = 16, check_exact: bool = True) -> list[Block]:
    """Every credible block of methods "1" and "2" in data, sorted by offset, none overlapping."""
