"""Type-checked by mypy --strict (never run) against the installed package:
its stubs describe what the module exports and refuse what it refuses.
scripts/test-bindings.sh runs it."""

import mmap

import kolvanelz

rom = bytearray(4096)
blocks: list[kolvanelz.Block] = kolvanelz.scan(rom, min_size=16, check_exact=False)
method: str = blocks[0].method
exact: bool | None = blocks[0].exact
offset: int = blocks[0].offset + blocks[0].packed + blocks[0].unpacked
packed: bytes = kolvanelz.compress(memoryview(rom))
smallest: bytes = kolvanelz.compress_optimal(packed)
unpacked: bytes = kolvanelz.decompress(rom, offset=offset)
as_the_tool_writes: bytes = kolvanelz.decompress(rom, offset, keep_overshoot=True)
size: int = kolvanelz.compressed_size(smallest, 0)
with open(__file__, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
    kolvanelz.scan(mapped)
try:
    kolvanelz.compress(bytes(kolvanelz.MAX_UNPACKED_SIZE + 1))
except kolvanelz.Error as error:
    code: int = error.code
    print(code == kolvanelz.ERROR_BAD_ARGUMENT, kolvanelz.library_version, kolvanelz.__version__)
kolvanelz.compress("text")  # type: ignore[arg-type]
kolvanelz.scan(rom, 16)  # type: ignore[misc]
print(method, exact, unpacked, size)

# The ROM-editing library.
rom_image = bytes(0x20000)
info: kolvanelz.BlockInfo = kolvanelz.block_at(rom_image, 0x2000, typed="2000", trust_offset=True)
stored: bool = info.stored
places: list[int] = [ref.at for ref in kolvanelz.refs(rom_image, info.offset) if ref.context != "bare value"]
ranges: list[kolvanelz.FreeRange] = kolvanelz.free_ranges(rom_image, min_size=512)
edited: bytes = kolvanelz.insert(
    rom_image, 0x2000, b"new text", space=409, optimal=True, fill=0xFF, relocate=True,
    free=[(0x10000, 0x17FFF), ranges[0]], append=True, pointers=places,
)
result: kolvanelz.InsertResult = kolvanelz.insert_blocks(
    edited, [kolvanelz.Edit(0x2000, b"text", pointers=places), kolvanelz.Edit(0x2199, bytearray(8), space=356)],
    relocate=True,
)
moved: list[tuple[int, int]] = [(b.old_offset, b.offset) for b in result.blocks if b.moved]
rewritten: list[int] = [p.at for p in result.pointers]
end: int | None = result.header_after.rom_end if result.header_after else None
header: kolvanelz.MegaDriveHeader = kolvanelz.mega_drive_header(kolvanelz.fix_mega_drive_header(edited, rom_end=True))
fixed: bool = header.stored_checksum == kolvanelz.mega_drive_checksum(edited) and kolvanelz.is_mega_drive(edited)
patch: bytes = kolvanelz.make_patch(rom_image, edited, format="ips")
kind: str | None = kolvanelz.patch_format(patch)
applied: bytes = kolvanelz.apply_patch(rom_image, patch, ignore_crc=True)
palette: list[tuple[int, int, int, int]] = kolvanelz.palette_from_words(rom_image, 0x100)
sheet: kolvanelz.TileSheet = kolvanelz.render_tiles_rgba(unpacked, 8, sprite=(2, 2), palette=palette)
indices: bytes = kolvanelz.indices_from_rgb(sheet.pixels, sheet.width, sheet.height, palette=kolvanelz.grey_palette())
tile_bytes: bytes = kolvanelz.tiles_from_indices(kolvanelz.render_tiles(unpacked).pixels, 128, 8, sprite=None)
try:
    kolvanelz.insert_blocks(rom_image, [])
except kolvanelz.Error as error:
    refused: list[int] = [r.index for r in error.refusals if r.code == kolvanelz.ROM_ERROR_NO_POINTER]
kolvanelz.make_patch(rom_image, edited, format="ups")  # type: ignore[arg-type]
kolvanelz.insert(rom_image, 0x2000, b"x", 409)  # type: ignore[misc]
kolvanelz.render_tiles(unpacked, sprite=2)  # type: ignore[arg-type]
print(stored, moved, rewritten, end, fixed, kind, applied, indices, tile_bytes, kolvanelz.rom_library_version)
