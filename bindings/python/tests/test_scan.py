"""scan() on a synthetic ROM: blocks planted at known even and odd offsets
among random filler are found with the fields the tool's JSON
gives them."""

import json
import os
import subprocess

import pytest

import kolvanelz
from conftest import few_letters, noise, text, tiles

# (offset, unpacked bytes, packer): what the ROM holds where.
PLANTED = [
    (0x400, text(2000, salt=11), kolvanelz.compress),
    (0x1401, tiles(4096, salt=12), kolvanelz.compress),
    (0x3000, few_letters(700, salt=13), kolvanelz.compress),
    (0x4C03, text(40000, salt=14), kolvanelz.compress),
]
SMALL_BLOCK = (0x1A000, b"abcabcabcabc", kolvanelz.compress)  # method "1", below the default minimum
ROM_SIZE = 0x20000


def synthetic_rom(planted):
    rom = bytearray(noise(ROM_SIZE, salt=10))
    for offset, data, packer in planted:
        block = packer(data)
        rom[offset : offset + len(block)] = block
    return bytes(rom)


@pytest.fixture(scope="module")
def found():
    rom = synthetic_rom(PLANTED + [SMALL_BLOCK])
    return {b.offset: b for b in kolvanelz.scan(rom)}


@pytest.mark.parametrize("offset, data, packer", PLANTED, ids=[hex(p[0]) for p in PLANTED])
def test_every_planted_block_is_found_with_its_fields(found, offset, data, packer):
    block = packer(data)
    assert found.get(offset) == kolvanelz.Block(
        (offset, chr(block[1]), kolvanelz.compressed_size(block), len(data), True)
    )


def test_blocks_come_sorted_and_never_overlap(found):
    blocks = list(found.values())
    assert [b.offset for b in blocks] == sorted(found)
    for first, second in zip(blocks, blocks[1:]):
        assert first.offset + first.packed <= second.offset


def test_blocks_below_the_minimum_size_are_left_out(found):
    assert SMALL_BLOCK[0] not in found
    rom = synthetic_rom([SMALL_BLOCK])
    assert SMALL_BLOCK[0] in {b.offset for b in kolvanelz.scan(rom, min_size=len(SMALL_BLOCK[1]))}


def test_exact_tells_the_packers_block_from_another():
    data = text(3000, salt=15)
    optimal = kolvanelz.compress_optimal(data)
    assert optimal != kolvanelz.compress(data)
    rom = synthetic_rom([(0x801, data, kolvanelz.compress_optimal)])
    (block,) = [b for b in kolvanelz.scan(rom) if b.offset == 0x801]
    assert block.exact is False
    (unchecked,) = [b for b in kolvanelz.scan(rom, check_exact=False) if b.offset == 0x801]
    assert unchecked.exact is None


def test_a_large_memory_map_is_scanned_in_place(tmp_path):
    import mmap

    path = tmp_path / "rom.bin"
    path.write_bytes(synthetic_rom(PLANTED))
    with open(path, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as rom:
        assert {p[0] for p in PLANTED} <= {b.offset for b in kolvanelz.scan(rom, check_exact=False)}


@pytest.mark.skipif(not os.environ.get("KOLVANELZ_TOOL"), reason="KOLVANELZ_TOOL (the scriptable tool) not set")
def test_the_same_blocks_as_the_tools_json(tmp_path):
    path = tmp_path / "rom.bin"
    path.write_bytes(synthetic_rom(PLANTED + [(0x1A001, text(3000, salt=15), kolvanelz.compress_optimal)]))
    listed = subprocess.run([os.environ["KOLVANELZ_TOOL"], "scan", "--json", str(path)], check=True,
                            capture_output=True, text=True).stdout
    fields = ("offset", "method", "packed", "unpacked", "exact")
    assert [dict(zip(fields, b)) for b in kolvanelz.scan(path.read_bytes())] == json.loads(listed)


@pytest.mark.parametrize("min_size", [-1, kolvanelz.MAX_UNPACKED_SIZE + 1])
def test_the_librarys_refusal_is_raised_not_an_empty_list(min_size):
    # A ROM that holds a block: an empty result would pass for "nothing found".
    rom = synthetic_rom(PLANTED[:1])
    with pytest.raises(kolvanelz.Error) as refused:
        kolvanelz.scan(rom, min_size=min_size)
    assert refused.value.code == kolvanelz.ERROR_BAD_ARGUMENT
    assert str(refused.value) == "an argument is out of range"
