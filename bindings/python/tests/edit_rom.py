"""A small synthetic Mega Drive ROM for the editing tests, laid out so that
each rule of putting blocks back has something to bite on:

  0x000    vectors; 0x100 the header ("SEGA", checksum, ROM end address)
  0x200    code: for each block a LEA abs.L,A0 and a JSR abs.L
  0x1000   a table of pointers, one for each block
  0x1400   block 0's offset as a bare value, and at 0x1501 at an odd place
  0x2000   the blocks back to back: 0 and 1, 2 followed by a byte 0xA5 that
           is not its own, 3 right after that byte, 4 a stored block
  0x10000  0xFF up to 0x17FFF, then 0x00 up to 0x183FF: free space
  elsewhere NOP words (0x4E71), which the scan never takes for a block
"""

import struct
from dataclasses import dataclass, field

import kolvanelz
from conftest import text

ROM_SIZE = 0x20000
CODE_AT = 0x200
TABLE_AT = 0x1000
BARE_VALUE_AT = 0x1400
ODD_VALUE_AT = 0x1501
BLOCKS_AT = 0x2000
FREE_FF = (0x10000, 0x17FFF)
FREE_00 = (0x18000, 0x183FF)
STORED = 4
STORED_TEXT = b"A stored block: the packer found nothing to gain here."


@dataclass
class Block:
    offset: int
    packed: int
    unpacked: bytes
    pointers: list[int] = field(default_factory=list)


@dataclass
class Rom:
    bytes: bytes
    blocks: list[Block]
    sentinel_at: int


def be32(rom, at):
    return struct.unpack_from(">I", rom, at)[0]


def checksum(rom):
    """The 16-bit sum of the big-endian words from 0x200, written here once
    more (not the library's) to check the library against it."""
    data = bytes(rom[0x200:]) + b"\0" * (len(rom) % 2)
    return sum(struct.unpack(f">{len(data) // 2}H", data)) & 0xFFFF


def make_rom():
    rom = bytearray(b"\x4e\x71" * (ROM_SIZE // 2))
    struct.pack_into(">I", rom, 0, 0x00FFFE00)
    for i in range(1, 64):
        struct.pack_into(">I", rom, 4 * i, CODE_AT)
    rom[0x100:0x200] = b" " * 0x100
    rom[0x100:0x120] = b"SEGA MEGA DRIVE (C)KOLV 2026.DEC"
    rom[0x120:0x130] = b"EDITING TEST ROM"
    struct.pack_into(">IIII", rom, 0x1A0, 0, ROM_SIZE - 1, 0x00FF0000, 0x00FFFFFF)

    blocks = []
    at = BLOCKS_AT
    sentinel_at = 0
    for i, (length, salt) in enumerate([(1000, 11), (800, 23), (600, 37), (700, 41)]):
        data = text(length, salt=salt)
        block = kolvanelz.compress(data)
        packed = kolvanelz.compressed_size(block)
        if i == 3:
            sentinel_at = at
            rom[at] = 0xA5
            at += 1
        rom[at : at + packed] = block[:packed]
        blocks.append(Block(at, packed, data))
        at += packed
    at += at & 1
    stored = bytes([0, ord("3"), len(STORED_TEXT), 0]) + STORED_TEXT
    rom[at : at + len(stored)] = stored
    blocks.append(Block(at, len(stored), STORED_TEXT))

    code = CODE_AT
    for block in blocks:
        struct.pack_into(">HIHI", rom, code, 0x41F9, block.offset, 0x4EB9, 0x600)  # lea block,a0; jsr $600
        block.pointers.append(code + 2)
        code += 12
    struct.pack_into(">H", rom, code, 0x4E75)  # rts
    for i, block in enumerate(blocks):
        struct.pack_into(">I", rom, TABLE_AT + 4 * i, block.offset)
        block.pointers.append(TABLE_AT + 4 * i)
    struct.pack_into(">I", rom, BARE_VALUE_AT, blocks[0].offset)
    struct.pack_into(">I", rom, ODD_VALUE_AT, blocks[0].offset)

    rom[FREE_FF[0] : FREE_FF[1] + 1] = b"\xff" * (FREE_FF[1] - FREE_FF[0] + 1)
    rom[FREE_00[0] : FREE_00[1] + 1] = b"\0" * (FREE_00[1] - FREE_00[0] + 1)
    struct.pack_into(">H", rom, 0x18E, checksum(rom))
    return Rom(bytes(rom), blocks, sentinel_at)


def text_only_optimal_fits(space, length=1000):
    """A text whose exact block is longer than space but whose smallest
    block fits it."""
    for salt in range(100, 1000):
        data = text(length, salt=salt)
        if kolvanelz.compressed_size(kolvanelz.compress(data)) > space >= kolvanelz.compressed_size(
            kolvanelz.compress_optimal(data)
        ):
            return data
    raise AssertionError(f"no text of {length} bytes needs the optimal packer to fit {space} bytes")


def changed_ranges(before, after):
    """The (start, end) runs of bytes that differ, end the last one; bytes
    past the shorter one's end count as changed."""
    runs = []
    start = None
    for at in range(max(len(before), len(after))):
        differs = at >= len(before) or at >= len(after) or before[at] != after[at]
        if differs and start is None:
            start = at
        elif not differs and start is not None:
            runs.append((start, at - 1))
            start = None
    if start is not None:
        runs.append((start, max(len(before), len(after)) - 1))
    return runs
