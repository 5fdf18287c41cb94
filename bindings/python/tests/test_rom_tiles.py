"""The console's tiles and palettes: tile bytes to a sheet of indices or
RGBA in the plain and sprite layouts and back, palettes from colour words,
and the refusals; where the command-line tool is built, its PNG holds the
very pixels and palette these functions give."""

import os
import struct
import subprocess
import zlib

import pytest

import kolvanelz
from conftest import tiles

TILE = 32


def palette_words():
    """16 distinct colour words 0000 BBB0 GGG0 RRR0, every channel value used."""
    channels = [(i % 8, (i // 2) % 8, (5 * i) % 8) for i in range(16)]
    words = b"".join(struct.pack(">H", b << 9 | g << 5 | r << 1) for r, g, b in channels)
    colours = [(round(r * 255 / 7), round(g * 255 / 7), round(b * 255 / 7), 255) for r, g, b in channels]
    return words, colours


def solid_tile(index):
    return bytes([index << 4 | index]) * TILE


def test_a_tile_is_rows_of_nibbles_high_one_left():
    # Pixel (x, y) of this tile is (x + y) % 16.
    tile = bytes(((x + y) % 16) << 4 | (x + 1 + y) % 16 for y in range(8) for x in range(0, 8, 2))
    sheet = kolvanelz.render_tiles(tile, 1)
    assert (sheet.width, sheet.height) == (8, 8)
    assert list(sheet.pixels) == [(x + y) % 16 for y in range(8) for x in range(8)]


def test_a_sprite_keeps_its_tiles_column_by_column():
    sheet = kolvanelz.render_tiles(b"".join(solid_tile(i + 1) for i in range(4)), 2, sprite=(2, 2))
    assert (sheet.width, sheet.height) == (16, 16)
    assert [sheet.pixels[y * 16 + x] for x, y in [(0, 0), (0, 8), (8, 0), (8, 8)]] == [1, 2, 3, 4]


@pytest.mark.parametrize("width, sprite", [(16, None), (4, (2, 2)), (3, (1, 4)), (5, (4, 1)), (1, (3, 3))])
def test_render_then_read_back_gives_the_same_bytes(width, sprite):
    data = tiles(23 * TILE, salt=7)
    sheet = kolvanelz.render_tiles(data, width, sprite=sprite)
    back = kolvanelz.tiles_from_indices(sheet.pixels, sheet.width, sheet.height, sprite=sprite)
    assert back[: len(data)] == data
    assert set(back[len(data) :]) <= {0}  # the places no tile filled


def test_a_partial_last_tile_is_completed_with_index_0():
    data = tiles(40, salt=8)
    sheet = kolvanelz.render_tiles(data, 2)
    assert (sheet.width, sheet.height) == (16, 8)
    back = kolvanelz.tiles_from_indices(sheet.pixels, sheet.width, sheet.height)
    assert back == data + bytes(2 * TILE - len(data))


def test_palettes_from_words_and_the_grey_ramp():
    words, colours = palette_words()
    assert kolvanelz.palette_from_words(b"\xaa" * 6 + words, 6) == colours
    assert kolvanelz.palette_from_words(b"\xf1\x11" * 16) == [(0, 0, 0, 255)] * 16  # bits outside the channels
    assert kolvanelz.grey_palette() == [(17 * i, 17 * i, 17 * i, 255) for i in range(16)]
    with pytest.raises(kolvanelz.Error) as refused:
        kolvanelz.palette_from_words(words, 1)
    assert refused.value.code == kolvanelz.ROM_ERROR_PALETTE_SHORT
    assert str(refused.value) == "a palette is 32 bytes, and only 31 are there"


def test_rgba_through_a_palette_and_back_to_indices():
    words, colours = palette_words()
    data = tiles(8 * TILE, salt=9)
    indices = kolvanelz.render_tiles(data, 4)
    given_forms = [colours, [c[:3] for c in colours], bytes(v for c in colours for v in c)]
    for palette in given_forms:
        sheet = kolvanelz.render_tiles_rgba(data, 4, palette=palette)
        assert sheet[1:] == indices[1:]
        assert sheet.pixels == b"".join(bytes(colours[i]) for i in indices.pixels)
        assert kolvanelz.indices_from_rgb(sheet.pixels, sheet.width, sheet.height, palette=palette) == indices.pixels
    rgb = bytes(v for i in indices.pixels for v in colours[i][:3])
    assert kolvanelz.indices_from_rgb(rgb, indices.width, indices.height, channels=3, palette=colours) == indices.pixels
    grey = kolvanelz.render_tiles_rgba(data, 4)
    assert grey.pixels[:4] == bytes((17 * indices.pixels[0],) * 3 + (255,))


@pytest.mark.parametrize(
    "call, code, message",
    [
        (lambda: kolvanelz.tiles_from_indices(bytes(2 * 64 + 3) + b"\x10" + bytes(64 * 8 - 2 * 64 - 4), 64, 8),
         kolvanelz.ROM_ERROR_TILE_INDEX, "pixel (3, 2) has index 16: a tile holds indices 0 to 15"),
        (lambda: kolvanelz.tiles_from_indices(bytes(60 * 8), 60, 8), kolvanelz.ROM_ERROR_TILE_IMAGE_SIZE,
         "the image is 60x8 pixels: tiles need a width and a height that are multiples of 8"),
        (lambda: kolvanelz.render_tiles(bytes(TILE), 4, sprite=(5, 1)), kolvanelz.ROM_ERROR_TILE_LAYOUT,
         "a sprite of 5x1 tiles: a sprite has 1 to 4 tiles each way"),
        (lambda: kolvanelz.render_tiles(bytes(TILE), 0), kolvanelz.ROM_ERROR_TILE_LAYOUT, None),
        (lambda: kolvanelz.indices_from_rgb(b"\x05\0\0\xff" * 64, 8, 8), kolvanelz.ROM_ERROR_TILE_COLOUR,
         "pixel (0, 0) is #050000, a colour that is not in the palette"),
    ],
    ids=["index above 15", "width not a multiple of 8", "sprite too wide", "no tiles to a row", "colour not in it"],
)
def test_refusals_name_the_pixel_or_the_layout(call, code, message):
    with pytest.raises(kolvanelz.Error) as refused:
        call()
    assert refused.value.code == code
    if message is not None:
        assert str(refused.value) == message


@pytest.mark.parametrize(
    "call, error",
    [
        (lambda: kolvanelz.tiles_from_indices(bytes(63), 8, 8), ValueError),
        (lambda: kolvanelz.render_tiles(bytes(TILE), sprite=2), TypeError),
        (lambda: kolvanelz.render_tiles_rgba(bytes(TILE), palette=[(0, 0, 0)] * 15), ValueError),
        (lambda: kolvanelz.render_tiles_rgba(bytes(TILE), palette=[(0, 0, 256)] * 16), OverflowError),
        (lambda: kolvanelz.render_tiles_rgba(bytes(TILE), palette=bytes(63)), ValueError),
    ],
    ids=["image shorter than its size", "sprite not a pair", "15 colours", "channel of 256", "63 palette bytes"],
)
def test_malformed_arguments_are_python_errors(call, error):
    with pytest.raises(error):
        call()


# ---- The command-line tool's PNG --------------------------------------------


def read_indexed_png(path):
    """(width, height, indices, palette RGB triples) of an indexed PNG of 1,
    2, 4 or 8 bits a pixel, unfiltered here with zlib alone."""
    data = path.read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    chunks, at = {}, 8
    while at < len(data):
        length, kind = struct.unpack_from(">I4s", data, at)
        chunks[kind] = chunks.get(kind, b"") + data[at + 8 : at + 8 + length]
        at += 12 + length
    width, height, depth, colour_type = struct.unpack_from(">IIBB", chunks[b"IHDR"])
    assert colour_type == 3
    stride = (width * depth + 7) // 8
    raw = zlib.decompress(chunks[b"IDAT"])
    rows, previous = [], bytes(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            left, up, corner = line[i - 1] if i else 0, previous[i], previous[i - 1] if i else 0
            predictor = [0, left, up, (left + up) // 2, paeth(left, up, corner)][kind]
            line[i] = (line[i] + predictor) & 0xFF
        rows.append(bytes(line))
        previous = line
    per_byte = 8 // depth
    indices = bytes(
        (row[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & ((1 << depth) - 1) for row in rows for x in range(width)
    )
    palette = [tuple(chunks[b"PLTE"][i : i + 3]) for i in range(0, len(chunks[b"PLTE"]), 3)]
    return width, height, indices, palette


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


@pytest.mark.skipif(not os.environ.get("KOLVANELZ_TOOL"), reason="KOLVANELZ_TOOL (the scriptable tool) not set")
@pytest.mark.parametrize("width, sprite", [(16, None), (4, (2, 2))])
def test_the_tools_png_holds_these_pixels_and_this_palette(tmp_path, width, sprite):
    tool = os.environ["KOLVANELZ_TOOL"]
    words, colours = palette_words()
    rom = tmp_path / "rom.bin"
    rom.write_bytes(bytes(0x40) + words)
    data = tiles(13 * TILE + 5, salt=10)
    (tmp_path / "tiles.bin").write_bytes(data)
    layout = ["--width", str(width)] + (["--sprite", f"{sprite[0]}x{sprite[1]}"] if sprite else [])
    subprocess.run([tool, "tiles", str(tmp_path / "tiles.bin"), "-o", str(tmp_path / "t.png"),
                    "--palette", f"{rom}@40", *layout], check=True, capture_output=True)
    sheet = kolvanelz.render_tiles(data, width, sprite=sprite)
    png_width, png_height, indices, palette = read_indexed_png(tmp_path / "t.png")
    assert (png_width, png_height, indices) == (sheet.width, sheet.height, sheet.pixels)
    assert palette[:16] == [c[:3] for c in kolvanelz.palette_from_words(rom.read_bytes(), 0x40)]
    # Both read the sheet back to the same tiles (the tool keeps the length).
    subprocess.run([tool, "tiles", "--import", str(tmp_path / "t.png"), "-o", str(tmp_path / "back.bin"),
                    *layout[2:]], check=True, capture_output=True)
    back = kolvanelz.tiles_from_indices(indices, png_width, png_height, sprite=sprite)
    assert (tmp_path / "back.bin").read_bytes() == back[: len(data)] == data
