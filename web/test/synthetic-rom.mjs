// synthetic-rom.mjs - a Mega Drive ROM whose every part the tests know: a
// header ("SEGA" at 0x100, the ROM's end at 0x1A4, the checksum at 0x18E),
// code that loads the font's address (an abs.L operand), a table of
// pointers to the blocks, the same value once more by chance, a palette of
// 16 distinct colours, packed blocks (a font of 48 glyph tiles, a picture
// using all 16 indices, script text packed by the smallest packer) and a run
// of 0xFF as free space; noise elsewhere; a stored block that only a
// trusted offset opens; and in a ROM above 512 KiB many more blocks of
// tiles, for a scan that takes a while. The tiles are made from index
// images here, by the console's tile format written out plainly, so that
// the page's pictures are checked against bytes of the tests' own making.
import { compress, compressOptimal } from '../../bindings/js/index.js';
import { noise, text, tiles } from '../../bindings/js/test/inputs.js';

export const FONT_OFFSET = 0x10000;
export const PICTURE_OFFSET = 0x12000;
export const TEXT_OFFSET = 0x14000;
export const STORED_OFFSET = 0x16000; // a stored block (method "3"): no scan lists it
export const PALETTE_OFFSET = 0x7F00;
export const EXTRA_START = 0x80000;   // past it, in a larger ROM: a block every 0x1800 bytes
export const CODE_POINTER_AT = 0x202; // the operand of LEA $10000,A0 at 0x200
export const TABLE_AT = 0x4000;       // four pointers
export const CHANCE_AT = 0x6002;      // 0x00010000 among noise
export const FREE_START = 0x30000;
export const FREE_END = 0x3FFFF;

// 3x5 glyphs of "0-9A-Z": rows top to bottom, 1 set.
const GLYPHS = [
  '111 101 101 101 111', '010 110 010 010 111', '111 001 111 100 111', '111 001 111 001 111', '101 101 111 001 001',
  '111 100 111 001 111', '111 100 111 101 111', '111 001 001 001 001', '111 101 111 101 111', '111 101 111 001 111',
  '010 101 111 101 101', '110 101 110 101 110', '011 100 100 100 011', '110 101 101 101 110', '111 100 110 100 111',
  '111 100 110 100 100', '011 100 101 101 011', '101 101 111 101 101', '111 010 010 010 111', '001 001 001 101 010',
  '101 101 110 101 101', '100 100 100 100 111', '101 111 111 101 101', '110 101 101 101 101', '010 101 101 101 010',
  '110 101 110 100 100', '010 101 101 110 011', '110 101 110 101 101', '011 100 010 001 110', '111 010 010 010 010',
  '101 101 101 101 111', '101 101 101 101 010', '101 101 111 111 101', '101 101 010 101 101', '101 101 010 010 010',
  '111 001 010 100 111',
].map((rows) => rows.replaceAll(' ', ''));

export const GLYPH_INDEX = 12;
export const SHADOW_INDEX = 3;

/** The 8x8 index tiles of the font: blank, 0-9, A-Z, then 11 framed tiles. */
export function fontTiles() {
  const tiles = [];
  tiles.push(new Uint8Array(64));
  for (const glyph of GLYPHS) {
    const tile = new Uint8Array(64);
    // The glyph at (2, 1), its shadow one pixel below and to the right.
    for (let y = 0; y < 5; ++y) {
      for (let x = 0; x < 3; ++x) {
        if (glyph[3 * y + x] !== '1') continue;
        tile[8 * (y + 1) + x + 2] = GLYPH_INDEX;
        if (tile[8 * (y + 2) + x + 3] === 0) tile[8 * (y + 2) + x + 3] = SHADOW_INDEX;
      }
    }
    tiles.push(tile);
  }
  while (tiles.length < 48) {
    const n = tiles.length;
    const frame = (i) => i < 8 || i >= 56 || i % 8 === 0 || i % 8 === 7;
    tiles.push(Uint8Array.from({ length: 64 }, (_, i) => (frame(i) ? n % 16 : 0)));
  }
  return tiles;
}

/** 64 tiles whose pixels run through all 16 indices. */
export function pictureTiles() {
  return Array.from({ length: 64 },
    (_, t) => Uint8Array.from({ length: 64 }, (_, i) => ((i % 8) + 2 * (i >> 3) + t) & 15));
}

/** Tile bytes of 8x8 index tiles: 4 bytes a row, the high nibble the left pixel. */
export function tileBytes(tiles) {
  const bytes = new Uint8Array(32 * tiles.length);
  tiles.forEach((tile, t) => {
    for (let i = 0; i < 32; ++i) bytes[32 * t + i] = (tile[2 * i] << 4) | tile[2 * i + 1];
  });
  return bytes;
}

/** The palette's 16 words, 0000 BBB0 GGG0 RRR0, and the colours they make. */
export function paletteWords() {
  const channels = Array.from({ length: 16 }, (_, i) => [i & 7, 2 + 3 * (i >> 3), (3 * i) % 8]);
  channels[0] = [0, 0, 0];
  const words = new Uint8Array(32);
  channels.forEach(([r, g, b], i) => {
    const word = (b << 9) | (g << 5) | (r << 1);
    words[2 * i] = word >> 8;
    words[2 * i + 1] = word & 0xFF;
  });
  const eight = (v) => Math.round((v * 255) / 7);
  return { words, colours: channels.map(([r, g, b]) => [eight(r), eight(g), eight(b), 255]) };
}

/** The grey ramp: index i is 17·i. */
export const greyColours = () => Array.from({ length: 16 }, (_, i) => [17 * i, 17 * i, 17 * i, 255]);

const put32 = (rom, at, value) => new DataView(rom.buffer).setUint32(at, value);

function writeChecksum(rom) {
  let sum = 0;
  for (let at = 0x200; at + 1 < rom.length; at += 2) sum = (sum + ((rom[at] << 8) | rom[at + 1])) & 0xFFFF;
  rom[0x18E] = sum >> 8;
  rom[0x18F] = sum & 0xFF;
}

/** The ROM (`size` bytes) and what lies where in it. */
export function syntheticRom(size = 0x80000) {
  const rom = noise(size, 7);
  rom.fill(0, 0, 0x200);
  put32(rom, 0, 0x00FFFE00);
  put32(rom, 4, 0x00000200);
  const header = 'SEGA MEGA DRIVE (C)KLVN 2026.DEC KOLVANE TEST ROM';
  for (let i = 0; i < header.length; ++i) rom[0x100 + i] = header.charCodeAt(i);
  put32(rom, 0x1A0, 0);
  put32(rom, 0x1A4, size - 1);
  rom.set([0x41, 0xF9], 0x200);
  put32(rom, CODE_POINTER_AT, FONT_OFFSET);
  rom.set([0x4E, 0x75], 0x206);
  [FONT_OFFSET, PICTURE_OFFSET, TEXT_OFFSET, PALETTE_OFFSET].forEach((value, i) => put32(rom, TABLE_AT + 4 * i, value));
  put32(rom, CHANCE_AT, FONT_OFFSET);
  rom[CHANCE_AT - 2] = 0x12; // no instruction with an abs.L operand before it
  rom[CHANCE_AT + 6] = 0xEE; // and no ROM address beside it
  const { words } = paletteWords();
  rom.set(words, PALETTE_OFFSET);
  const font = tileBytes(fontTiles());
  const picture = tileBytes(pictureTiles());
  const script = text(3000, 9);
  rom.set(compress(font), FONT_OFFSET);
  rom.set(compress(picture), PICTURE_OFFSET);
  rom.set(compressOptimal(script), TEXT_OFFSET);
  const stored = font.subarray(32 * 11, 32 * 13);
  rom.set([0, 0x33, stored.length, 0], STORED_OFFSET);
  rom.set(stored, STORED_OFFSET + 4);
  rom.fill(0xFF, FREE_START, FREE_END + 1);
  for (let at = EXTRA_START, salt = 1; at + 0x2000 <= size; at += 0x1800, ++salt) {
    rom.set(compress(tiles(2048 + 32 * (salt % 40), salt)), at);
  }
  writeChecksum(rom);
  return { rom, font, picture, script, stored };
}
