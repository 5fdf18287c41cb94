#!/usr/bin/env python3
"""Builds samples/kolvane_md_sample.bin, a small Mega Drive ROM to practise on.

The ROM is laid out as a game's would be, so that every editing command has
something real to work on:

  0x00000  the 68000's vectors (stack, entry point 0x200, the rest at an RTE)
  0x00100  the header: "SEGA MEGA DRIVE", names, the checksum at 0x18E, the
           ROM's start and end addresses at 0x1A0 and 0x1A4, the region
  0x00200  code: the start routine loads the font (LEA of its absolute-long
           address, JSR to the unpacker), then each scene's text, and reads
           the first scene's address once more with a MOVE.L from the table
  0x00800  the unpacker's stand-in (saves registers, returns)
  0x01000  the script table: one pointer a scene, then 0
  0x01800  the font's palette, 16 colours
  0x02000  the packed blocks, back to back at even offsets: the font's tiles,
           then the scenes' texts and the menu's words
  after    level data (no byte 0, so nothing in it reads as a block or a pointer)
  0x18000  0xFF to the end (0x1FFFF): free space

Every block is packed by kolvanelz itself (the exact packer), so the program
given with --kolvanelz (default: kolvanelz on PATH) is all it needs; the same
program and this script give the same bytes on every run.

    samples/make_md_sample.py --kolvanelz build/default/cli/kolvanelz
"""

import argparse
import os
import pathlib
import struct
import subprocess
import tempfile

ROM_SIZE = 0x20000
CODE_AT = 0x200
UNPACKER_AT = 0x800
TABLE_AT = 0x1000
PALETTE_AT = 0x1800
BLOCKS_AT = 0x2000
FREE_AT = 0x18000

SCENES = [
    """[SCENE 01] THE VILLAGE OF OSTEN
ELDER: You are awake at last. The storm left you on our shore.
ARIN: Where am I? Where is my ship?
ELDER: This is Osten. Your ship is gone, but you are alive.
ELDER: Rest now. In the morning, go to the well and speak to Tova.
ARIN: Thank you. I will find my way home.
""",
    """[SCENE 02] THE WELL
TOVA: So you are the one the sea gave back.
TOVA: The road to the capital runs through the Grey Wood.
TOVA: No one walks the Grey Wood at night. Not even the guards.
ARIN: Then I will walk it by day.
TOVA: Take this lamp. The day is short in the Grey Wood.
*ARIN received the LAMP.*
""",
    """[SCENE 03] THE GREY WOOD
ARIN: The trees are so tall that the sun cannot reach the road.
VOICE: Turn back, traveller. The wood does not like strangers.
ARIN: Who is there? Show yourself!
VOICE: Turn back, or the wood will keep you, as it kept the others.
ARIN: I am not turning back. My ship, my crew, my home are that way.
""",
    """[SCENE 04] THE GATES OF THE CAPITAL
GUARD: Halt! No one enters the capital after dark.
ARIN: I came through the Grey Wood. I have walked all day.
GUARD: Through the Grey Wood? Alone? Then the king will want to see you.
GUARD: Follow me, and keep your lamp lit.
""",
]

MENU = """ITEMS
MAGIC
EQUIP
STATUS
SAVE
LAMP
ROPE
BREAD
"""

# The font's 16 colours: black, white, greys and the window's blues, as the
# console's 0000 BBB0 GGG0 RRR0 words.
PALETTE = [0x000, 0xEEE, 0xAAA, 0x666, 0x222, 0xE00, 0xA00, 0x600,
           0x0E0, 0x0A0, 0x00E, 0x00A, 0x006, 0xEE0, 0x0EE, 0xE0E]


def font_tiles():
    """48 tiles of 8x8 pixels, 4 bits a pixel: a window's frame and shaded
    squares, each row of a tile 4 bytes (the high nibble the left pixel)."""
    tiles = bytearray()
    for t in range(48):
        for y in range(8):
            row = []
            for x in range(8):
                if t < 9:  # the frame: corners, edges, middle
                    edge = (y == 0 and t // 3 == 0) or (y == 7 and t // 3 == 2) or \
                           (x == 0 and t % 3 == 0) or (x == 7 and t % 3 == 2)
                    row.append(1 if edge else 10)
                else:  # shaded squares and stripes
                    row.append((t + (x ^ y) // 2 + (y if t % 2 else x)) % 16)
            for x in range(0, 8, 2):
                tiles.append(row[x] << 4 | row[x + 1])
    return bytes(tiles)


def level_data(length):
    """Bytes of no value 0, from a fixed generator."""
    out = bytearray()
    state = 0x1234567
    while len(out) < length:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        out.append(1 + (state >> 16) % 255)
    return bytes(out)


def pack(kolvanelz, data, scratch, name):
    plain = scratch / (name + ".txt")
    packed = scratch / (name + ".cmp")
    plain.write_bytes(data)
    subprocess.run([kolvanelz, "pack", str(plain), "-o", str(packed), "-f"], check=True)
    return packed.read_bytes()


def long_word(value):
    return struct.pack(">I", value)


def code(font_at, scene_offsets, menu_at):
    """The start routine: LEA (block).L,A0; LEA ($FF0000).L,A1; JSR (unpacker).L
    for the font, each scene and the menu; a MOVE.L (table).L,D0; a loop."""
    words = bytearray()

    def unpack_call(block_at):
        words.extend(b"\x41\xF9" + long_word(block_at))  # lea (block).l,a0
        words.extend(b"\x43\xF9" + long_word(0xFF0000))  # lea ($FF0000).l,a1
        words.extend(b"\x4E\xB9" + long_word(UNPACKER_AT))  # jsr (unpacker).l

    words.extend(b"\x46\xFC\x27\x00")  # move #$2700,sr
    unpack_call(font_at)
    words.extend(b"\x20\x39" + long_word(TABLE_AT))  # move.l (table).l,d0
    for at in scene_offsets:
        unpack_call(at)
    unpack_call(menu_at)
    words.extend(b"\x60\xFE")  # bra.s *
    return bytes(words)


def unpacker():
    return b"\x48\xE7\xFF\xFE" + b"\x4E\x71" * 6 + b"\x4C\xDF\x7F\xFF" + b"\x4E\x75"


def header(rom_end):
    def text(value, length):
        return value.encode("ascii").ljust(length, b" ")

    h = bytearray()
    h += text("SEGA MEGA DRIVE", 16)
    h += text("(C)KLVN 2026.DEC", 16)
    h += text("KOLVANE SAMPLE QUEST", 48)
    h += text("KOLVANE SAMPLE QUEST", 48)
    h += text("GM 00000000-00", 14)
    h += b"\x00\x00"  # the checksum, set once the ROM is complete
    h += text("J", 16)
    h += long_word(0) + long_word(rom_end)
    h += long_word(0xFF0000) + long_word(0xFFFFFF)
    h += text("", 12) + text("", 12) + text("", 40)
    h += text("JUE", 16)
    assert len(h) == 0x100
    return bytes(h)


def checksum(rom):
    total = 0
    for at in range(0x200, len(rom) - 1, 2):
        total += rom[at] << 8 | rom[at + 1]
    if len(rom) % 2:
        total += rom[-1] << 8
    return total & 0xFFFF


def build(kolvanelz):
    rom = bytearray(b"\x4E\x71" * (ROM_SIZE // 2))
    with tempfile.TemporaryDirectory() as folder:
        scratch = pathlib.Path(folder)
        blocks = [pack(kolvanelz, font_tiles(), scratch, "font")]
        blocks += [pack(kolvanelz, s.encode("ascii"), scratch, "scene%d" % i) for i, s in enumerate(SCENES)]
        blocks.append(pack(kolvanelz, MENU.encode("ascii"), scratch, "menu"))
    offsets = []
    at = BLOCKS_AT
    for block in blocks:
        offsets.append(at)
        rom[at:at + len(block)] = block
        at += len(block) + len(block) % 2
    rom[at:FREE_AT] = level_data(FREE_AT - at)
    rom[FREE_AT:] = b"\xFF" * (ROM_SIZE - FREE_AT)

    vectors = long_word(0x00FFFE00) + long_word(CODE_AT) + long_word(0x7FE) * 62
    rom[0:0x100] = vectors
    rom[0x100:0x200] = header(ROM_SIZE - 1)
    routine = code(offsets[0], offsets[1:-1], offsets[-1])
    rom[CODE_AT:CODE_AT + len(routine)] = routine
    rom[0x7FE:0x800] = b"\x4E\x73"  # rte
    rom[UNPACKER_AT:UNPACKER_AT + len(unpacker())] = unpacker()
    table = b"".join(long_word(o) for o in offsets[1:-1]) + long_word(0)
    rom[TABLE_AT:TABLE_AT + len(table)] = table
    rom[TABLE_AT + len(table):PALETTE_AT] = level_data(PALETTE_AT - TABLE_AT - len(table))
    rom[PALETTE_AT:PALETTE_AT + 32] = b"".join(struct.pack(">H", c) for c in PALETTE)
    rom[PALETTE_AT + 32:BLOCKS_AT] = level_data(BLOCKS_AT - PALETTE_AT - 32)
    rom[0x18E:0x190] = struct.pack(">H", checksum(rom))
    return bytes(rom)


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--kolvanelz", default="kolvanelz", help="the kolvanelz program that packs the blocks")
    parser.add_argument("-o", "--output", default=str(here / "kolvane_md_sample.bin"), help="the ROM to write")
    arguments = parser.parse_args()
    rom = build(arguments.kolvanelz)
    temporary = arguments.output + ".tmp"
    with open(temporary, "wb") as out:
        out.write(rom)
    os.replace(temporary, arguments.output)


if __name__ == "__main__":
    main()
