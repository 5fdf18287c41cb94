// Compiled by tsc (no output) in a project that installed the packed
// tarball: the declarations describe what index.js exports and refuse what
// it refuses. scripts/test-bindings.sh runs it.
import {
  compress, compressOptimal, compressedSize, decompress, errors, KolvanelzError, MAX_UNPACKED_SIZE, scan,
  type Block, type ScanOptions, version,
} from 'kolvanelz';

const rom = new Uint8Array(4096);
const options: ScanOptions = { minSize: 16, checkExact: false };
const blocks: Block[] = scan(rom, options);
const method: '1' | '2' | undefined = blocks[0]?.method;
const exact: boolean | null | undefined = blocks[0]?.exact;
const packed: Uint8Array = compress(new Uint16Array(8));
const smallest: Uint8Array = compressOptimal(packed.buffer);
const unpacked: Uint8Array = decompress(rom, blocks[0]?.offset ?? 0);
const asTheToolWrites: Uint8Array = decompress(rom, 0, { keepOvershoot: true });
const size: number = compressedSize(smallest);
try {
  compress(new Uint8Array(MAX_UNPACKED_SIZE + 1));
} catch (error) {
  if (error instanceof KolvanelzError && error.code === errors.BAD_ARGUMENT) console.log(version, error.message);
}
// @ts-expect-error a string is not bytes
compress('text');
// @ts-expect-error scan's options are an object
scan(rom, 16);
console.log(method, exact, unpacked, asTheToolWrites, size);

// The ROM-editing library.
import {
  applyPatch, blockAt, fixMegaDriveHeader, freeRanges, greyPalette, indicesFromRgb, insert, insertBlocks, makePatch,
  megaDriveHeader, paletteFromWords, patchFormat, refs, renderTiles, renderTilesRgba, romErrors, tilesFromIndices,
  type BlockInfo, type Colour, type Edit, type FreeRange, type InsertResult, type Ref, type TileSheet,
} from 'kolvanelz';

const info: BlockInfo = blockAt(rom, 0x2000, { typed: '2000', trustOffset: true });
const places: number[] = refs(rom, info.offset).filter((ref: Ref) => ref.context !== 'bare value').map((ref) => ref.at);
const free: FreeRange[] = freeRanges(rom, { minSize: 512 });
const edited: Uint8Array = insert(rom, 0x2000, packed, {
  space: 409, optimal: true, fill: 0xff, relocate: true, free: [[0x10000, 0x17fff], free[0]!], append: true,
  pointers: places,
});
const edits: Edit[] = [{ offset: 0x2000, data: edited.subarray(0, 8), pointers: places }, { offset: 0x2199, data: rom }];
const result: InsertResult = insertBlocks(edited, edits, { relocate: true });
const moved: [number, number][] = result.blocks.filter((b) => b.moved).map((b) => [b.oldOffset, b.offset]);
const end: number | undefined = result.headerAfter?.romEnd;
const checksum: number = megaDriveHeader(fixMegaDriveHeader(edited, { romEnd: true })).storedChecksum;
const patch: Uint8Array = makePatch(rom, edited, { format: 'ips' });
const kind: 'bps' | 'ips' | null = patchFormat(patch);
const applied: Uint8Array = applyPatch(rom, patch, { ignoreCrc: true });
const palette: Colour[] = paletteFromWords(rom, 0x100);
const sheet: TileSheet = renderTilesRgba(unpacked, { width: 8, sprite: [2, 2], palette });
const image = { data: new Uint8ClampedArray(sheet.pixels.buffer), width: sheet.width, height: sheet.height };
const indices: Uint8Array = indicesFromRgb(image.data, image.width, image.height, { palette: greyPalette() });
const tileBytes: Uint8Array = tilesFromIndices(renderTiles(unpacked).pixels, 128, 8, { sprite: [1, 1] });
try {
  insertBlocks(rom, []);
} catch (error) {
  if (error instanceof KolvanelzError && error.code === romErrors.NO_POINTER) console.log(error.refusals?.[0]?.index);
}
// @ts-expect-error the format is "bps" or "ips"
makePatch(rom, edited, { format: 'ups' });
// @ts-expect-error insert's options are an object
insert(rom, 0x2000, packed, 409);
// @ts-expect-error a sprite is a pair
renderTiles(unpacked, { sprite: 2 });
console.log(moved, end, checksum, kind, applied, indices, tileBytes);
