"""The module's packers and decoder: round trips, the packer's bytes against
the C library's own, every kind of buffer, and the errors with their codes."""

import array
import ctypes
import mmap
from pathlib import Path

import pytest

import kolvanelz
from conftest import KINDS, few_letters, text, tiles

SAMPLES = Path(__file__).resolve().parents[3] / "samples"

ROUND_TRIP_INPUTS = [
    pytest.param(b"", id="empty"),
    pytest.param(b"\x80", id="one_byte"),
    pytest.param(b"abcabcabcabc!", id="worked_example"),
    pytest.param(b"\x00" * 65535, id="one_byte_repeated_max"),
] + [pytest.param(make(size), id=f"{name}_{size}") for name, make in KINDS.items() for size in (300, 65535)]


@pytest.mark.parametrize("data", ROUND_TRIP_INPUTS)
@pytest.mark.parametrize("packer", [kolvanelz.compress, kolvanelz.compress_optimal], ids=["exact", "optimal"])
def test_round_trip(packer, data):
    block = packer(data)
    assert len(block) % 2 == 0
    assert kolvanelz.compressed_size(block) in (len(block), len(block) - 1)
    assert kolvanelz.decompress(block) == data


@pytest.mark.parametrize("data", ROUND_TRIP_INPUTS)
def test_optimal_is_never_larger(data):
    assert len(kolvanelz.compress_optimal(data)) <= len(kolvanelz.compress(data))


def library():
    """The very C library the module loads, called through ctypes."""
    lib = ctypes.CDLL(str(Path(kolvanelz.__file__).parent / "libkolvanelz.so.2"))
    lib.kolvanelz_compress.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32]
    lib.kolvanelz_compress.restype = ctypes.c_int32
    return lib


@pytest.mark.parametrize("data", ROUND_TRIP_INPUTS)
def test_compress_gives_the_c_librarys_bytes(data):
    lib = library()
    # The pad byte is whatever the buffer held there: both sides start from zeros.
    out = ctypes.create_string_buffer(len(data) + 4 + (len(data) + 127) // 128)
    n = lib.kolvanelz_compress(data, out, len(data))
    assert kolvanelz.compress(data) == out.raw[:n]


def test_compress_writes_the_bundled_sample_block_again():
    rom = (SAMPLES / "kolvane_sample.bin").read_bytes()
    unpacked = (SAMPLES / "sample_text.txt").read_bytes()
    assert kolvanelz.decompress(rom, 0x1000) == unpacked
    block = kolvanelz.compress(unpacked)
    assert rom[0x1000 : 0x1000 + kolvanelz.compressed_size(rom, 0x1000)] == block[: kolvanelz.compressed_size(block)]


def test_last_token_past_the_size_is_cut_at_the_size():
    # Unpacked size 3, one literal run of 5: the data is three bytes, as the C++
    # header and `kolvanelz unpack` give it; all five only when asked for, as
    # the console tool writes them.
    rom = b"\xff" + bytes.fromhex("0031030004") + b"abcde" + b"\xff"
    assert kolvanelz.decompress(rom, 1) == b"abc"
    assert kolvanelz.decompress(rom, 1, keep_overshoot=True) == b"abcde"
    assert kolvanelz.decompress(rom, offset=1, keep_overshoot=False) == b"abc"
    assert kolvanelz.compressed_size(rom, 1) == 10


def rom_with_block_at(offset, block):
    return tiles(offset) + block + text(100)


def write_and_map(data, tmp_path):
    path = tmp_path / f"{len(data)}.bin"
    path.write_bytes(data)
    with open(path, "rb") as f:
        return mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)


@pytest.mark.parametrize(
    "wrap",
    [
        pytest.param(lambda data, tmp: data, id="bytes"),
        pytest.param(lambda data, tmp: bytearray(data), id="bytearray"),
        pytest.param(lambda data, tmp: memoryview(b"xx" + data)[2:], id="memoryview_slice"),
        pytest.param(lambda data, tmp: array.array("B", data), id="array"),
        pytest.param(write_and_map, id="mmap"),
    ],
)
def test_any_buffer_is_read_in_place(wrap, tmp_path):
    payload = few_letters(5000)
    block = kolvanelz.compress(payload)
    rom = wrap(rom_with_block_at(1001, block), tmp_path)
    assert kolvanelz.decompress(rom, offset=1001) == payload
    assert kolvanelz.compressed_size(rom, 1001) == kolvanelz.compressed_size(block)
    assert kolvanelz.compress(wrap(payload, tmp_path)) == block


@pytest.mark.parametrize(
    "call, argument",
    [
        pytest.param(kolvanelz.compress, "text", id="compress_str"),
        pytest.param(kolvanelz.decompress, [0, 0x31, 0, 0], id="decompress_list"),
        pytest.param(kolvanelz.compress, memoryview(bytes(100))[::2], id="non_contiguous"),
    ],
)
def test_what_is_not_a_contiguous_buffer_is_refused(call, argument):
    with pytest.raises((TypeError, BufferError, ValueError)) as caught:
        call(argument)
    assert not isinstance(caught.value, kolvanelz.Error)


# (block bytes, offset, error code): each fault the bounded decoder names.
DECODE_FAULTS = [
    pytest.param(bytes.fromhex("003103"), 0, kolvanelz.ERROR_TRUNCATED_HEADER, id="truncated_header"),
    pytest.param(b"", 0, kolvanelz.ERROR_TRUNCATED_HEADER, id="empty"),
    pytest.param(bytes.fromhex("aa0031050004616263"), 2, kolvanelz.ERROR_TRUNCATED_BODY, id="truncated_body"),
    pytest.param(bytes.fromhex("00330a00") + b"abc", 0, kolvanelz.ERROR_TRUNCATED_BODY, id="stored_truncated"),
    pytest.param(bytes.fromhex("0031100000618805"), 0, kolvanelz.ERROR_MATCH_BEFORE_START, id="match_before_start"),
    pytest.param(bytes(8), 9, kolvanelz.ERROR_BAD_ARGUMENT, id="offset_past_end"),
    pytest.param(bytes(8), -1, kolvanelz.ERROR_BAD_ARGUMENT, id="negative_offset"),
]


@pytest.mark.parametrize("data, offset, code", DECODE_FAULTS)
def test_decode_faults_raise_their_code(data, offset, code):
    with pytest.raises(kolvanelz.Error) as caught:
        kolvanelz.decompress(data, offset)
    assert caught.value.code == code
    assert isinstance(caught.value, ValueError)
    if code == kolvanelz.ERROR_BAD_ARGUMENT:
        assert str(caught.value) == f"offset {offset} lies outside the data's {len(data)} bytes"
    else:
        assert str(caught.value) == kolvanelz_error_text(code)


@pytest.mark.parametrize("data, offset, code", [p for p in DECODE_FAULTS if p.id != "match_before_start"])
def test_measuring_faults_raise_their_code(data, offset, code):
    # Measuring reads control bytes only, so a match's distance is no fault there.
    with pytest.raises(kolvanelz.Error) as caught:
        kolvanelz.compressed_size(data, offset)
    assert caught.value.code == code


@pytest.mark.parametrize("packer", [kolvanelz.compress, kolvanelz.compress_optimal], ids=["exact", "optimal"])
def test_more_than_a_block_holds_is_refused(packer):
    packer(bytes(kolvanelz.MAX_UNPACKED_SIZE))
    with pytest.raises(kolvanelz.Error) as caught:
        packer(bytearray(kolvanelz.MAX_UNPACKED_SIZE + 1))
    assert caught.value.code == kolvanelz.ERROR_BAD_ARGUMENT
    assert str(caught.value) == "the input has 65536 bytes; one block holds at most 65535"


def kolvanelz_error_text(code):
    lib = library()
    lib.kolvanelz_error_text.argtypes = [ctypes.c_int32]
    lib.kolvanelz_error_text.restype = ctypes.c_char_p
    return lib.kolvanelz_error_text(code).decode()


def test_type_stubs_ship_with_the_package():
    package = Path(kolvanelz.__file__).parent
    assert (package / "__init__.pyi").is_file() and (package / "py.typed").is_file()


@pytest.mark.parametrize("function", [kolvanelz.decompress, kolvanelz.compressed_size])
def test_positional_and_keyword_arguments_agree(function):
    # Positional calls take a parser of their own, keywords the general one.
    rom = b"\xff" * 3 + kolvanelz.compress(text(500))
    expected = function(rom, 3)
    assert function(rom, offset=3) == function(data=rom, offset=3) == expected
    assert function(rom[3:]) == function(data=rom[3:]) == expected
    wrong_calls = [lambda: function(), lambda: function(rom, 3, 1), lambda: function(rom, "3"), lambda: function(rom, x=1)]
    for call in wrong_calls:
        with pytest.raises(TypeError):
            call()
