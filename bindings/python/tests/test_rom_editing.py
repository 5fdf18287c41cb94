"""Blocks at an offset, free space, pointers, the Mega Drive header and
putting blocks back, on the synthetic Mega Drive ROM of edit_rom.py: every
refusal, an edit within the space, rounds that never shrink a space, a
stored block's note, and a grown block moved through a free range and past
the ROM's end with its pointers rewritten."""

import inspect
import struct
import warnings

import pytest

import kolvanelz
from conftest import noise, text
from edit_rom import (
    BARE_VALUE_AT,
    CODE_AT,
    FREE_00,
    FREE_FF,
    ODD_VALUE_AT,
    ROM_SIZE,
    STORED,
    TABLE_AT,
    be32,
    changed_ranges,
    checksum,
    make_rom,
    text_only_optimal_fits,
)

CHECKSUM_BYTES = (0x18E, 0x18F)


@pytest.fixture(scope="module")
def rom():
    return make_rom()


def unpacked(rom_bytes, offset):
    data = kolvanelz.decompress(rom_bytes, offset)
    return data[: kolvanelz.block_at(rom_bytes, offset, trust_offset=True).unpacked]


def within(runs, allowed):
    """Whether every changed (start, end) run lies inside one allowed range."""
    return all(any(a <= start and end <= b for a, b in allowed) for start, end in runs)


# ---- Blocks at an offset -------------------------------------------------------


def test_block_at_gives_each_planted_block(rom):
    for block in rom.blocks[:STORED]:
        info = kolvanelz.block_at(rom.bytes, block.offset)
        assert (info.offset, info.method, info.packed, info.unpacked, info.stored) == (
            block.offset, "1", block.packed, len(block.unpacked), False)
        assert info.literal_runs > 0 and info.matches > 0


@pytest.mark.parametrize(
    "where, typed, code, message",
    [
        ("one past block 0", None, kolvanelz.ROM_ERROR_NO_BLOCK,
         "no block starts at 0x2001; the nearest are at 0x2000 and 0x2199"),
        ("the byte after block 2", None, kolvanelz.ROM_ERROR_NO_BLOCK,
         "no block starts at 0x242A; the nearest are at 0x22FD and 0x242B"),
        ("block 0 typed in decimal", "8192", kolvanelz.ROM_ERROR_NO_BLOCK,
         "no block starts at 0x8192; the nearest is at 0x242B, and none follows "
         "(offsets are hexadecimal; 8192 read as decimal is 0x2000, where a block starts)"),
        ("the stored block, untrusted", None, kolvanelz.ROM_ERROR_NO_BLOCK, None),
        ("past the end", None, kolvanelz.ROM_ERROR_PAST_END, None),
    ],
)
def test_a_wrong_offset_is_refused_with_what_was_found(rom, where, typed, code, message):
    offset = {
        "one past block 0": rom.blocks[0].offset + 1,
        "the byte after block 2": rom.sentinel_at,
        "block 0 typed in decimal": int(typed or "0", 16),
        "the stored block, untrusted": rom.blocks[STORED].offset,
        "past the end": ROM_SIZE,
    }[where]
    with pytest.raises(kolvanelz.Error) as refused:
        kolvanelz.block_at(rom.bytes, offset, typed=typed)
    assert refused.value.code == code
    if message is not None:
        assert str(refused.value) == message
    # insert() checks the offset by the same rule, with the same words.
    with pytest.raises(kolvanelz.Error) as insert_refused:
        kolvanelz.insert(rom.bytes, offset, b"new text", typed=typed)
    assert str(insert_refused.value) == str(refused.value)


def test_a_trusted_offset_takes_a_stored_block_but_not_garbage(rom):
    info = kolvanelz.block_at(rom.bytes, rom.blocks[STORED].offset, trust_offset=True)
    assert (info.method, info.stored, info.unpacked) == ("3", True, len(rom.blocks[STORED].unpacked))
    with pytest.raises(kolvanelz.Error) as refused:
        kolvanelz.block_at(rom.bytes, ROM_SIZE - 2, trust_offset=True)  # not even a header
    assert refused.value.code == kolvanelz.ROM_ERROR_NOT_A_BLOCK


# ---- Free space, pointers, the header ---------------------------------------------


def test_free_ranges_are_the_runs_of_one_byte(rom):
    assert kolvanelz.free_ranges(rom.bytes) == [
        (FREE_FF[0], FREE_FF[1], FREE_FF[1] - FREE_FF[0] + 1, 0xFF),
        (FREE_00[0], FREE_00[1], FREE_00[1] - FREE_00[0] + 1, 0x00),
    ]
    assert [r.start for r in kolvanelz.free_ranges(rom.bytes, min_size=0x401)] == [FREE_FF[0]]


def test_refs_tell_operands_and_tables_from_a_bare_value(rom):
    found = kolvanelz.refs(rom.bytes, rom.blocks[0].offset)
    assert found == [
        (CODE_AT + 2, "absolute-long operand"),
        (TABLE_AT, "pointer table"),
        (BARE_VALUE_AT, "bare value"),
    ]
    assert ODD_VALUE_AT not in [ref.at for ref in found]  # the 68000 reads longs at even places only


def test_the_mega_drive_header_is_read_and_fixed(rom):
    header = kolvanelz.mega_drive_header(rom.bytes)
    assert header == (checksum(rom.bytes), checksum(rom.bytes), 0, ROM_SIZE - 1)
    assert kolvanelz.is_mega_drive(rom.bytes)
    broken = bytearray(rom.bytes)
    broken[0x300] ^= 0xFF
    assert kolvanelz.mega_drive_checksum(broken) == checksum(broken) != header.stored_checksum
    fixed = kolvanelz.fix_mega_drive_header(broken)
    assert struct.unpack_from(">H", fixed, 0x18E)[0] == checksum(broken)
    assert changed_ranges(broken, fixed) and within(changed_ranges(broken, fixed), [CHECKSUM_BYTES])
    grown = fixed + b"\xff" * 6
    assert kolvanelz.mega_drive_header(kolvanelz.fix_mega_drive_header(grown, rom_end=True)).rom_end == len(grown) - 1
    for not_mega_drive in (bytes(0x400), rom.bytes[:0x1FF]):
        assert not kolvanelz.is_mega_drive(not_mega_drive)
        with pytest.raises(kolvanelz.Error) as refused:
            kolvanelz.mega_drive_header(not_mega_drive)
        assert refused.value.code == kolvanelz.ROM_ERROR_NOT_MEGA_DRIVE


# ---- Putting a block back into its space -------------------------------------------


@pytest.mark.parametrize("fill", [0x00, 0xFF])
def test_an_edit_that_fits_changes_its_space_and_the_checksum_alone(rom, fill):
    block = rom.blocks[1]
    data = text(500, salt=3)
    out = kolvanelz.insert(rom.bytes, block.offset, data, fill=fill)
    new_length = kolvanelz.compressed_size(out, block.offset)
    assert unpacked(out, block.offset) == data
    assert set(out[block.offset + new_length : block.offset + block.packed]) == {fill}
    assert within(changed_ranges(rom.bytes, out), [(block.offset, block.offset + block.packed - 1), CHECKSUM_BYTES])
    assert struct.unpack_from(">H", out, 0x18E)[0] == checksum(out)
    kept = kolvanelz.insert(rom.bytes, block.offset, data, fill=fill, fix_checksum=False)
    assert kept[0x18E:0x190] == rom.bytes[0x18E:0x190] and kept[0x190:] == out[0x190:]


def test_a_block_that_does_not_fit_is_refused_unless_optimal_holds_it(rom):
    block = rom.blocks[0]
    data = text_only_optimal_fits(block.packed)
    exact = kolvanelz.compressed_size(kolvanelz.compress(data))
    with pytest.raises(kolvanelz.Error) as refused:
        kolvanelz.insert(rom.bytes, block.offset, data)
    assert refused.value.code == kolvanelz.ROM_ERROR_DOES_NOT_FIT
    assert f"the data packs to {exact} bytes; the block's space holds {block.packed}" in str(refused.value)
    placed = kolvanelz.insert_blocks(rom.bytes, [kolvanelz.Edit(block.offset, data)], optimal=True).blocks[0]
    assert (placed.optimal, placed.moved, placed.offset) == (True, False, block.offset)


def test_rounds_never_shrink_a_space_that_is_given(rom):
    """A shorter text leaves fill; putting the first text back needs the
    space it had, which the block now standing there no longer shows."""
    block = rom.blocks[0]
    first_round = kolvanelz.insert(rom.bytes, block.offset, text(300, salt=9))
    with pytest.raises(kolvanelz.Error) as refused:
        kolvanelz.insert(first_round, block.offset, block.unpacked)
    assert refused.value.code == kolvanelz.ROM_ERROR_DOES_NOT_FIT
    second_round = kolvanelz.insert(first_round, block.offset, block.unpacked, space=block.packed)
    assert second_round == rom.bytes


def test_a_block_that_comes_out_stored_says_so(rom):
    block = rom.blocks[2]
    data = noise(40, salt=5)
    with pytest.warns(kolvanelz.Note, match=f"offset 0x{block.offset:X}: the data: comes out as a stored block"):
        out = kolvanelz.insert(rom.bytes, block.offset, data)
    result = kolvanelz.insert_blocks(rom.bytes, [kolvanelz.Edit(block.offset, data)])
    assert result.rom == out and result.blocks[0].method == "3"
    assert result.notes == [
        f"offset 0x{block.offset:X}: the data: comes out as a stored block (method '3'), which scan does not "
        "list; give trust_offset=True to reach it again"
    ]
    assert block.offset not in [b.offset for b in kolvanelz.scan(out)]
    # The next round names it: trusted, it is put back like any other.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        again = kolvanelz.insert(out, block.offset, block.unpacked, trust_offset=True, space=block.packed)
    assert again == rom.bytes


# ---- Moving a grown block -------------------------------------------------------------


def test_a_grown_block_moves_into_a_free_range_with_its_pointers(rom):
    block = rom.blocks[0]
    data = text(3000, salt=21)
    result = kolvanelz.insert_blocks(
        rom.bytes, [kolvanelz.Edit(block.offset, data, pointers=block.pointers)], relocate=True, free=[FREE_FF],
        fill=0xFF,
    )
    (placed,) = result.blocks
    assert (placed.old_offset, placed.offset, placed.moved) == (block.offset, FREE_FF[0], True)
    out = result.rom
    assert unpacked(out, FREE_FF[0]) == data
    assert [be32(out, at) for at in block.pointers] == [FREE_FF[0]] * len(block.pointers)
    assert result.pointers == [(at, block.offset, FREE_FF[0]) for at in block.pointers]
    assert be32(out, BARE_VALUE_AT) == be32(out, ODD_VALUE_AT) == block.offset  # not given: left alone
    assert set(out[block.offset : block.offset + block.packed]) == {0xFF}
    assert within(
        changed_ranges(rom.bytes, out),
        [(block.offset, block.offset + block.packed - 1), (FREE_FF[0], FREE_FF[0] + placed.space - 1),
         CHECKSUM_BYTES] + [(at, at + 3) for at in block.pointers],
    )
    assert (block.offset, block.offset + block.packed - 1) in [(r.start, r.end) for r in result.free_left]
    assert result.checksum_updated and result.header_after.stored_checksum == checksum(out)


def test_a_grown_block_is_appended_past_the_rom_end(rom):
    block = rom.blocks[1]  # at an odd offset: the moved block starts at an even one
    data = text(4000, salt=22)
    result = kolvanelz.insert_blocks(
        rom.bytes, [kolvanelz.Edit(block.offset, data, pointers=block.pointers)], relocate=True, append=True
    )
    out = result.rom
    (placed,) = result.blocks
    assert placed.offset == ROM_SIZE and placed.offset % 2 == 0 and len(out) > ROM_SIZE
    assert unpacked(out, placed.offset) == data
    assert [be32(out, at) for at in block.pointers] == [ROM_SIZE] * len(block.pointers)
    assert result.rom_end_updated and not result.past_mapped_size
    assert kolvanelz.mega_drive_header(out).rom_end == len(out) - 1
    assert result.header_before.rom_end == ROM_SIZE - 1


def test_old_spaces_are_free_space_for_the_other_moves(rom):
    """Block 0 grows out of its space into the free range; block 2 grows
    too, and the lowest range that holds it is block 0's old space."""
    first, third = rom.blocks[0], rom.blocks[2]
    for salt in range(50, 300):
        data = text(800, salt=salt)
        length = kolvanelz.compressed_size(kolvanelz.compress(data))
        if third.packed < length <= first.packed:
            break
    edits = [
        kolvanelz.Edit(first.offset, text(3000, salt=21), pointers=first.pointers),
        kolvanelz.Edit(third.offset, data, pointers=third.pointers),
    ]
    result = kolvanelz.insert_blocks(rom.bytes, edits, relocate=True, free=[FREE_FF])
    assert [(b.old_offset, b.offset) for b in result.blocks] == [(first.offset, FREE_FF[0]), (third.offset, first.offset)]
    assert unpacked(result.rom, first.offset) == data
    assert [be32(result.rom, at) for at in third.pointers] == [first.offset] * len(third.pointers)


# ---- Refusals of putting blocks back -------------------------------------------------


def test_a_move_without_pointers_is_refused(rom):
    block = rom.blocks[0]
    with pytest.raises(kolvanelz.Error) as refused:
        kolvanelz.insert(rom.bytes, block.offset, text(3000, salt=21), relocate=True, free=[FREE_FF])
    assert refused.value.code == kolvanelz.ROM_ERROR_NO_POINTER
    assert str(refused.value) == (
        f"offset 0x{block.offset:X}: the block would move to 0x{FREE_FF[0]:X}, but no pointer to it was given: "
        "kolvanelz refs lists the candidates"
    )
    assert refused.value.refusals == [
        (0, block.offset, kolvanelz.ROM_ERROR_NO_POINTER, str(refused.value))
    ]


@pytest.mark.parametrize(
    "case, code",
    [
        ("an offset listed twice", kolvanelz.ROM_ERROR_BAD_EDIT),
        ("spaces that overlap", kolvanelz.ROM_ERROR_BAD_EDIT),
        ("a space past the end", kolvanelz.ROM_ERROR_PAST_END),
        ("a pointer that does not hold the offset", kolvanelz.ROM_ERROR_BAD_EDIT),
        ("a free range that is code", kolvanelz.ROM_ERROR_BAD_FREE_RANGE),
        ("data above 65535 bytes", kolvanelz.ROM_ERROR_TOO_LARGE),
    ],
)
def test_edits_that_contradict_each_other_or_the_rom_are_refused(rom, case, code):
    first, second, last = rom.blocks[0], rom.blocks[1], rom.blocks[3]
    data = text(200, salt=4)
    edits, free = {
        "an offset listed twice": ([kolvanelz.Edit(first.offset, data), kolvanelz.Edit(first.offset, data)], None),
        "spaces that overlap": ([kolvanelz.Edit(first.offset, data, space=first.packed + 1),
                                 kolvanelz.Edit(second.offset, data)], None),
        "a space past the end": ([kolvanelz.Edit(last.offset, data, space=ROM_SIZE)], None),
        "a pointer that does not hold the offset": ([kolvanelz.Edit(first.offset, data, pointers=[CODE_AT])], None),
        "a free range that is code": ([kolvanelz.Edit(first.offset, data)], [(CODE_AT, CODE_AT + 0x1FF)]),
        "data above 65535 bytes": ([kolvanelz.Edit(first.offset, bytes(65536))], None),
    }[case]
    with pytest.raises(kolvanelz.Error) as refused:
        kolvanelz.insert_blocks(rom.bytes, edits, relocate=True, free=free)
    assert refused.value.code == code


def test_the_rom_given_is_never_written(rom):
    given = bytearray(rom.bytes)
    block = rom.blocks[0]
    kolvanelz.insert(given, block.offset, text(3000, salt=21), relocate=True, append=True, pointers=block.pointers)
    kolvanelz.fix_mega_drive_header(given, rom_end=True)
    assert given == rom.bytes


@pytest.mark.parametrize(
    "arguments, error",
    [
        (dict(offset=-1), ValueError),
        (dict(offset=1.5), TypeError),
        (dict(offset=2**64), OverflowError),
        (dict(fill=256), OverflowError),
        (dict(fill="0"), TypeError),
        (dict(space=0), ValueError),
        (dict(pointers=[-4]), ValueError),
        (dict(free=[(1,)]), TypeError),
        (dict(free=5), TypeError),
    ],
    ids=lambda value: repr(value) if isinstance(value, dict) else value.__name__,
)
def test_arguments_out_of_range_are_python_errors(rom, arguments, error):
    call = dict(rom=rom.bytes, offset=rom.blocks[0].offset, data=b"text") | arguments
    with pytest.raises(error):
        kolvanelz.insert(**call)


def test_an_edit_without_data_names_its_index(rom):
    with pytest.raises(TypeError, match="edit 1 has no data"):
        kolvanelz.insert_blocks(rom.bytes, [kolvanelz.Edit(rom.blocks[0].offset, b"x"), {"offset": 5}])
    # A dict or any object with the same fields serves as well as an Edit.
    placed = kolvanelz.insert_blocks(rom.bytes, [{"offset": rom.blocks[0].offset, "data": b"new text " * 9}])
    assert placed.blocks[0].changed


@pytest.mark.parametrize(
    "function",
    [kolvanelz.block_at, kolvanelz.insert, kolvanelz.insert_blocks, kolvanelz.refs, kolvanelz.free_ranges,
     kolvanelz.fix_mega_drive_header, kolvanelz.make_patch, kolvanelz.apply_patch, kolvanelz.render_tiles,
     kolvanelz.render_tiles_rgba, kolvanelz.tiles_from_indices, kolvanelz.indices_from_rgb,
     kolvanelz.palette_from_words, kolvanelz.grey_palette],
    ids=lambda function: function.__name__,
)
def test_every_function_shows_its_signature(function):
    parameters = inspect.signature(function).parameters
    assert "module" not in parameters
    if function is kolvanelz.insert:
        assert list(parameters)[:3] == ["rom", "offset", "data"]
        assert parameters["relocate"].kind is inspect.Parameter.KEYWORD_ONLY
        assert parameters["fill"].default == 0
