# Type stubs of the kolvanelz package (its functions live in a C extension).
from typing import Final, Literal, NamedTuple, Sequence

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
    """A library error: .code is one of the ERROR_ constants (ROM_ERROR_ for the ROM functions), the message its text."""

    code: int
    # The edits insert_blocks() refused (empty for every other error).
    refusals: Sequence[Refusal]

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

# ---- The ROM-editing library -------------------------------------------------
# Its errors are Error too, with .code one of the ROM_ERROR_ constants.

rom_library_version: Final[str]

ROM_ERROR_NO_MEMORY: Final[int]
ROM_ERROR_ARGUMENT: Final[int]
ROM_ERROR_NO_BLOCK: Final[int]
ROM_ERROR_PAST_END: Final[int]
ROM_ERROR_NOT_A_BLOCK: Final[int]
ROM_ERROR_NOT_MEGA_DRIVE: Final[int]
ROM_ERROR_BAD_EDIT: Final[int]
ROM_ERROR_DOES_NOT_FIT: Final[int]
ROM_ERROR_NO_POINTER: Final[int]
ROM_ERROR_BAD_FREE_RANGE: Final[int]
ROM_ERROR_TOO_LARGE: Final[int]
ROM_ERROR_PACK: Final[int]
ROM_ERROR_PATCH_FORMAT: Final[int]
ROM_ERROR_PATCH_MALFORMED: Final[int]
ROM_ERROR_PATCH_IPS_LIMIT: Final[int]
ROM_ERROR_PATCH_SOURCE_CRC: Final[int]
ROM_ERROR_PATCH_SOURCE_SIZE: Final[int]
ROM_ERROR_PATCH_TARGET_CRC: Final[int]
ROM_ERROR_PATCH_DAMAGED: Final[int]
ROM_ERROR_PATCH_TOO_LARGE: Final[int]
ROM_ERROR_TILE_LAYOUT: Final[int]
ROM_ERROR_TILE_IMAGE_SIZE: Final[int]
ROM_ERROR_TILE_INDEX: Final[int]
ROM_ERROR_TILE_COLOUR: Final[int]
ROM_ERROR_PALETTE_SHORT: Final[int]
ROM_ERROR_TILE_TOO_LARGE: Final[int]
FREE_DEFAULT_MIN_SIZE: Final[int]
MEGA_DRIVE_MAPPED_SIZE: Final[int]
TILE_BYTES: Final[int]

class Note(UserWarning):
    """A note an edit left: a block that comes out stored, which the scan will not list."""

class BlockInfo(NamedTuple):
    """The block block_at() found at an offset, with its tokens counted."""

    offset: int
    method: str
    packed: int
    unpacked: int
    produced: int
    stored: bool
    literal_runs: int
    literal_bytes: int
    matches: int
    longest_match: int
    farthest_distance: int

class Ref(NamedTuple):
    """A place of the ROM that holds a block's offset as a 32-bit big-endian value."""

    at: int
    context: Literal["absolute-long operand", "pointer table", "bare value"]

class FreeRange(NamedTuple):
    """A run of one repeated byte; end is its last byte."""

    start: int
    end: int
    length: int
    byte: int

class MegaDriveHeader(NamedTuple):
    """The Mega Drive header's checksum and ROM addresses, and the checksum the data sums to."""

    stored_checksum: int
    computed_checksum: int
    rom_start: int
    rom_end: int

class Placed(NamedTuple):
    """What became of one edit."""

    old_offset: int
    offset: int
    space: int
    packed: int
    method: str
    optimal: bool
    moved: bool
    changed: bool

class PointerChange(NamedTuple):
    """A pointer rewritten to a moved block."""

    at: int
    old_value: int
    new_value: int

class Refusal(NamedTuple):
    """Why insert_blocks() refused one edit (in Error.refusals)."""

    index: int
    offset: int
    code: int
    message: str

class InsertResult(NamedTuple):
    """What insert_blocks() did."""

    rom: bytes
    blocks: list[Placed]
    pointers: list[PointerChange]
    free_left: list[FreeRange]
    mega_drive: bool
    checksum_updated: bool
    rom_end_updated: bool
    past_mapped_size: bool
    header_before: MegaDriveHeader | None
    header_after: MegaDriveHeader | None
    notes: list[str]

class Edit(NamedTuple):
    """One block for insert_blocks() to put back: data packed where the block at offset is."""

    offset: int
    data: Buffer
    space: int | None = None
    pointers: Sequence[int] = ()
    trust_offset: bool = False
    name: str | None = None
    typed: str | None = None

class TileSheet(NamedTuple):
    """Tiles laid out as an image: one index a pixel, or four bytes (RGBA)."""

    pixels: bytes
    width: int
    height: int

# A free range given: (start, end), end its last byte; a FreeRange is one.
FreeRangeArgument = tuple[int, int] | FreeRange
# A palette given: 64 RGBA bytes or 16 colours of (r, g, b) or (r, g, b, a).
Colour = tuple[int, int, int, int]
PaletteArgument = Buffer | Sequence[tuple[int, int, int] | tuple[int, int, int, int]]
# A sprite layout: (width, height) in tiles, 1 to 4 each way.
Sprite = tuple[int, int]

def block_at(rom: Buffer, offset: int, *, typed: str | None = None, trust_offset: bool = False) -> BlockInfo:
    """The block that starts at offset; Error naming the nearest blocks when none does."""

def free_ranges(rom: Buffer, min_size: int = 256) -> list[FreeRange]:
    """Every run of at least min_size bytes of 0x00 or of 0xFF, by offset."""

def refs(rom: Buffer, offset: int) -> list[Ref]:
    """Every even place holding offset as a 32-bit big-endian value, with its context."""

def is_mega_drive(rom: Buffer) -> bool:
    """Whether rom has a Mega Drive header."""

def mega_drive_header(rom: Buffer) -> MegaDriveHeader:
    """The header's fields and the checksum the data sums to."""

def mega_drive_checksum(rom: Buffer) -> int:
    """The checksum rom's data sums to."""

def fix_mega_drive_header(rom: Buffer, *, checksum: bool = True, rom_end: bool = False) -> bytes:
    """A copy of rom with the computed checksum and, with rom_end, the ROM end address stored."""

def insert(
    rom: Buffer,
    offset: int,
    data: Buffer,
    *,
    space: int | None = None,
    optimal: bool = False,
    fill: int = 0,
    trust_offset: bool = False,
    fix_checksum: bool = True,
    relocate: bool = False,
    free: Sequence[FreeRangeArgument] | None = None,
    append: bool = False,
    pointers: Sequence[int] | None = None,
    typed: str | None = None,
    threads: int = 1,
) -> bytes:
    """A copy of rom with data packed and put where the block at offset is (moved with relocate)."""

def insert_blocks(
    rom: Buffer,
    edits: Sequence[Edit],
    *,
    optimal: bool = False,
    fill: int = 0,
    fix_checksum: bool = True,
    relocate: bool = False,
    free: Sequence[FreeRangeArgument] | None = None,
    append: bool = False,
    threads: int = 1,
) -> InsertResult:
    """Every edit put back into a copy of rom at once, all or none."""

def make_patch(original: Buffer, edited: Buffer, format: Literal["bps", "ips"] = "bps") -> bytes:
    """The patch that turns original into edited, in BPS or IPS."""

def patch_format(patch: Buffer) -> Literal["ips", "bps"] | None:
    """The patch's format by its first bytes, or None for neither."""

def apply_patch(rom: Buffer, patch: Buffer, *, ignore_crc: bool = False) -> bytes:
    """rom with the IPS or BPS patch applied; a BPS patch for another ROM is refused unless ignore_crc."""

def palette_from_words(data: Buffer, offset: int = 0) -> list[Colour]:
    """The 16 colours of the console's 32 bytes of colour words at offset."""

def grey_palette() -> list[Colour]:
    """The default palette: index 0 black to 15 white."""

def render_tiles(data: Buffer, width: int = 16, *, sprite: Sprite | None = None) -> TileSheet:
    """The tiles of data laid out width tiles to a row, one index a pixel."""

def render_tiles_rgba(
    data: Buffer, width: int = 16, *, sprite: Sprite | None = None, palette: PaletteArgument | None = None
) -> TileSheet:
    """The same sheet in RGBA pixels through palette (None: the grey ramp)."""

def tiles_from_indices(indices: Buffer, width: int, height: int, *, sprite: Sprite | None = None) -> bytes:
    """The tile bytes of an image of one index a pixel."""

def indices_from_rgb(
    pixels: Buffer, width: int, height: int, *, channels: Literal[3, 4] = 4, palette: PaletteArgument | None = None
) -> bytes:
    """The index image of RGB or RGBA pixels through palette, by exact colour."""
