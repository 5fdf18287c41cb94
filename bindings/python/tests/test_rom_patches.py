"""IPS and BPS patches: made from the base ROM to edited ones (a block put
back in its space, one moved past the ROM's end, a ROM cut short) and
applied back to exactly the edited ROM; BPS refusing another ROM unless
told, a damaged patch and what is no patch at all."""

import pytest

import kolvanelz
from conftest import text
from edit_rom import ROM_SIZE, make_rom

FORMATS = ["bps", "ips"]


@pytest.fixture(scope="module")
def rom():
    return make_rom()


def edited_roms(rom):
    first, second = rom.blocks[0], rom.blocks[1]
    return {
        "in its space": kolvanelz.insert(rom.bytes, first.offset, text(700, salt=31)),
        "moved past the end": kolvanelz.insert(
            rom.bytes, second.offset, text(5000, salt=32), relocate=True, append=True, pointers=second.pointers
        ),
        "cut short": rom.bytes[: ROM_SIZE - 0x1000],
        "unchanged": rom.bytes,
    }


@pytest.mark.parametrize("format", FORMATS)
@pytest.mark.parametrize("case", ["in its space", "moved past the end", "cut short", "unchanged"])
def test_a_patch_applied_to_the_base_gives_the_edited_rom(rom, format, case):
    edited = edited_roms(rom)[case]
    patch = kolvanelz.make_patch(rom.bytes, edited, format=format)
    assert kolvanelz.patch_format(patch) == format
    assert kolvanelz.apply_patch(rom.bytes, patch) == edited
    assert len(patch) < 16000  # records of what changed, not a copy of the ROM


def test_a_bps_patch_is_the_default_and_checks_its_rom(rom):
    edited = edited_roms(rom)["in its space"]
    patch = kolvanelz.make_patch(rom.bytes, edited)
    assert patch[:4] == b"BPS1"
    other = bytearray(rom.bytes)
    other[0x5000] ^= 1
    with pytest.raises(kolvanelz.Error) as refused:
        kolvanelz.apply_patch(other, patch)
    assert refused.value.code == kolvanelz.ROM_ERROR_PATCH_SOURCE_CRC
    assert "the patch was made for another ROM" in str(refused.value)
    forced = kolvanelz.apply_patch(other, patch, ignore_crc=True)
    assert forced[0x5000] == other[0x5000] and forced[:0x5000] == edited[:0x5000]
    damaged = bytearray(patch)
    damaged[len(patch) // 2] ^= 0x40
    for ignore_crc in (False, True):
        with pytest.raises(kolvanelz.Error) as refused:
            kolvanelz.apply_patch(rom.bytes, damaged, ignore_crc=ignore_crc)
        assert refused.value.code == kolvanelz.ROM_ERROR_PATCH_DAMAGED


def test_what_is_no_patch_is_refused(rom):
    assert kolvanelz.patch_format(b"PK\x03\x04") is None
    with pytest.raises(kolvanelz.Error) as refused:
        kolvanelz.apply_patch(rom.bytes, b"PK\x03\x04 not a patch")
    assert refused.value.code == kolvanelz.ROM_ERROR_PATCH_FORMAT
    with pytest.raises(ValueError, match='format must be "bps" or "ips"'):
        kolvanelz.make_patch(rom.bytes, rom.bytes, format="ups")


def test_ips_cannot_reach_past_16_mib():
    original = bytes(0x1000010)
    edited = bytearray(original)
    edited[0x1000004] = 1
    with pytest.raises(kolvanelz.Error) as refused:
        kolvanelz.make_patch(original, edited, format="ips")
    assert refused.value.code == kolvanelz.ROM_ERROR_PATCH_IPS_LIMIT
    assert kolvanelz.apply_patch(original, kolvanelz.make_patch(original, edited)) == edited
