"""Kolvane LZ: the packed blocks that Mega Drive ROMs keep their data in.

compress() writes exactly the bytes of the format's original packer,
compress_optimal() the smallest block the format can hold, decompress() and
compressed_size() read a block at an offset of any buffer without ever
reading past its end, and scan() finds every credible block of a ROM.
Inputs are any buffer (bytes, bytearray, memoryview, mmap), read in place.

The ROM-editing library comes with them: block_at() checks that a block
starts at an offset, insert() and insert_blocks() put edited blocks back
(within their spaces, or moved into free space with their pointers
rewritten, the Mega Drive checksum fixed), free_ranges() and refs() find
free space and pointers, make_patch() and apply_patch() make and apply IPS
and BPS patches, and render_tiles() and tiles_from_indices() turn the
console's 8x8 tiles into images and back.
"""

from typing import NamedTuple, Optional, Sequence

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

from ._rom import (  # the ROM-editing library
    FREE_DEFAULT_MIN_SIZE,
    MEGA_DRIVE_MAPPED_SIZE,
    ROM_ERROR_ARGUMENT,
    ROM_ERROR_BAD_EDIT,
    ROM_ERROR_BAD_FREE_RANGE,
    ROM_ERROR_DOES_NOT_FIT,
    ROM_ERROR_NO_BLOCK,
    ROM_ERROR_NO_MEMORY,
    ROM_ERROR_NO_POINTER,
    ROM_ERROR_NOT_A_BLOCK,
    ROM_ERROR_NOT_MEGA_DRIVE,
    ROM_ERROR_PACK,
    ROM_ERROR_PALETTE_SHORT,
    ROM_ERROR_PAST_END,
    ROM_ERROR_PATCH_DAMAGED,
    ROM_ERROR_PATCH_FORMAT,
    ROM_ERROR_PATCH_IPS_LIMIT,
    ROM_ERROR_PATCH_MALFORMED,
    ROM_ERROR_PATCH_SOURCE_CRC,
    ROM_ERROR_PATCH_SOURCE_SIZE,
    ROM_ERROR_PATCH_TARGET_CRC,
    ROM_ERROR_PATCH_TOO_LARGE,
    ROM_ERROR_TILE_COLOUR,
    ROM_ERROR_TILE_IMAGE_SIZE,
    ROM_ERROR_TILE_INDEX,
    ROM_ERROR_TILE_LAYOUT,
    ROM_ERROR_TILE_TOO_LARGE,
    ROM_ERROR_TOO_LARGE,
    TILE_BYTES,
    BlockInfo,
    FreeRange,
    InsertResult,
    MegaDriveHeader,
    Note,
    Placed,
    PointerChange,
    Ref,
    Refusal,
    TileSheet,
    block_at,
    fix_mega_drive_header,
    free_ranges,
    grey_palette,
    apply_patch,
    indices_from_rgb,
    insert,
    insert_blocks,
    is_mega_drive,
    mega_drive_checksum,
    make_patch,
    mega_drive_header,
    palette_from_words,
    patch_format,
    refs,
    render_tiles,
    render_tiles_rgba,
    rom_library_version,
    tiles_from_indices,
)


class Edit(NamedTuple):
    """One block for insert_blocks() to put back: data packed where the block at offset is.

    space: the bytes that belong to it (None: the packed length of the block
    found there); pointers: the offsets that hold offset as a 32-bit value,
    rewritten when the block moves; trust_offset: take the header at offset
    as a block without the scan's rules (a stored block); name: the data's
    name in messages; typed: the offset as the user typed it, for the hint
    when it was read as decimal.
    """

    offset: int
    data: bytes
    space: Optional[int] = None
    pointers: Sequence[int] = ()
    trust_offset: bool = False
    name: Optional[str] = None
    typed: Optional[str] = None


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
    # The ROM-editing library.
    "FREE_DEFAULT_MIN_SIZE",
    "MEGA_DRIVE_MAPPED_SIZE",
    "ROM_ERROR_ARGUMENT",
    "ROM_ERROR_BAD_EDIT",
    "ROM_ERROR_BAD_FREE_RANGE",
    "ROM_ERROR_DOES_NOT_FIT",
    "ROM_ERROR_NO_BLOCK",
    "ROM_ERROR_NO_MEMORY",
    "ROM_ERROR_NO_POINTER",
    "ROM_ERROR_NOT_A_BLOCK",
    "ROM_ERROR_NOT_MEGA_DRIVE",
    "ROM_ERROR_PACK",
    "ROM_ERROR_PALETTE_SHORT",
    "ROM_ERROR_PAST_END",
    "ROM_ERROR_PATCH_DAMAGED",
    "ROM_ERROR_PATCH_FORMAT",
    "ROM_ERROR_PATCH_IPS_LIMIT",
    "ROM_ERROR_PATCH_MALFORMED",
    "ROM_ERROR_PATCH_SOURCE_CRC",
    "ROM_ERROR_PATCH_SOURCE_SIZE",
    "ROM_ERROR_PATCH_TARGET_CRC",
    "ROM_ERROR_PATCH_TOO_LARGE",
    "ROM_ERROR_TILE_COLOUR",
    "ROM_ERROR_TILE_IMAGE_SIZE",
    "ROM_ERROR_TILE_INDEX",
    "ROM_ERROR_TILE_LAYOUT",
    "ROM_ERROR_TILE_TOO_LARGE",
    "ROM_ERROR_TOO_LARGE",
    "TILE_BYTES",
    "BlockInfo",
    "Edit",
    "FreeRange",
    "InsertResult",
    "MegaDriveHeader",
    "Note",
    "Placed",
    "PointerChange",
    "Ref",
    "Refusal",
    "TileSheet",
    "block_at",
    "fix_mega_drive_header",
    "free_ranges",
    "grey_palette",
    "apply_patch",
    "indices_from_rgb",
    "insert",
    "insert_blocks",
    "is_mega_drive",
    "mega_drive_checksum",
    "make_patch",
    "mega_drive_header",
    "palette_from_words",
    "patch_format",
    "refs",
    "render_tiles",
    "render_tiles_rgba",
    "rom_library_version",
    "tiles_from_indices",
]
