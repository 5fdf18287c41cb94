"""Kolvane LZ: the packed blocks that Mega Drive ROMs keep their data in.

compress() writes exactly the bytes of the format's original packer,
compress_optimal() the smallest block the format can hold, decompress() and
compressed_size() read a block at an offset of any buffer without ever
reading past its end, and scan() finds every credible block of a ROM.
Inputs are any buffer (bytes, bytearray, memoryview, mmap), read in place.
"""

from ._kolvanelz import (
    ERROR_BAD_ARGUMENT,
    ERROR_MATCH_BEFORE_START,
    ERROR_NO_MEMORY,
    ERROR_OUTPUT_TOO_SMALL,
    ERROR_TRUNCATED_BODY,
    ERROR_TRUNCATED_HEADER,
    MAX_UNPACKED_SIZE,
    SCAN_DEFAULT_MIN_SIZE,
    Block,
    Error,
    compress,
    compress_optimal,
    compressed_size,
    decompress,
    library_version,
    scan,
)

__version__ = "1.1.0"

__all__ = [
    "ERROR_BAD_ARGUMENT",
    "ERROR_MATCH_BEFORE_START",
    "ERROR_NO_MEMORY",
    "ERROR_OUTPUT_TOO_SMALL",
    "ERROR_TRUNCATED_BODY",
    "ERROR_TRUNCATED_HEADER",
    "MAX_UNPACKED_SIZE",
    "SCAN_DEFAULT_MIN_SIZE",
    "Block",
    "Error",
    "compress",
    "compress_optimal",
    "compressed_size",
    "decompress",
    "library_version",
    "scan",
]
