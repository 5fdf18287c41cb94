// The console's tiles and palettes: tile bytes to a sheet of indices or
// RGBA in the plain and sprite layouts and back, palettes from colour words,
// and the refusals with the library's words.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as kolvanelz from '../index.js';
import { tiles } from './inputs.js';

const TILE = 32;

/** 16 distinct colour words 0000 BBB0 GGG0 RRR0 and the colours they stand for. */
function paletteWords() {
  const channels = Array.from({ length: 16 }, (_, i) => [i % 8, (i >> 1) % 8, (5 * i) % 8]);
  const words = new Uint8Array(32);
  channels.forEach(([r, g, b], i) => new DataView(words.buffer).setUint16(2 * i, (b << 9) | (g << 5) | (r << 1)));
  const colours = channels.map((rgb) => [...rgb.map((v) => Math.round((v * 255) / 7)), 255]);
  return { words, colours };
}

const solidTile = (index) => new Uint8Array(TILE).fill((index << 4) | index);
const concat = (...parts) => new Uint8Array(parts.flatMap((part) => [...part]));

test('a tile is rows of nibbles, the high one left', () => {
  const tile = new Uint8Array(TILE).map((_, i) => {
    const [x, y] = [(i % 4) * 2, i >> 2];
    return (((x + y) % 16) << 4) | ((x + 1 + y) % 16);
  });
  const sheet = kolvanelz.renderTiles(tile, { width: 1 });
  assert.deepEqual([sheet.width, sheet.height, sheet.padding], [8, 8, 0]);
  assert.deepEqual([...sheet.pixels], Array.from({ length: 64 }, (_, i) => ((i % 8) + (i >> 3)) % 16));
});

test('a sprite keeps its tiles column by column', () => {
  const sheet = kolvanelz.renderTiles(concat(...[1, 2, 3, 4].map(solidTile)), { width: 2, sprite: [2, 2] });
  assert.deepEqual([sheet.width, sheet.height], [16, 16]);
  assert.deepEqual([[0, 0], [0, 8], [8, 0], [8, 8]].map(([x, y]) => sheet.pixels[y * 16 + x]), [1, 2, 3, 4]);
});

test('render then read back gives the same bytes in every layout', () => {
  const data = tiles(23 * TILE, 7);
  for (const [width, sprite] of [[16, undefined], [4, [2, 2]], [3, [1, 4]], [5, [4, 1]], [1, [3, 3]]]) {
    const sheet = kolvanelz.renderTiles(data, { width, sprite });
    const back = kolvanelz.tilesFromIndices(sheet.pixels, sheet.width, sheet.height, { sprite });
    assert.deepEqual(back.subarray(0, data.length), data, `${width} ${sprite}`);
    assert.ok(back.subarray(data.length).every((b) => b === 0));
  }
  const partial = kolvanelz.renderTiles(data.subarray(0, 40), { width: 2 });
  assert.deepEqual([partial.width, partial.height, partial.padding], [16, 8, 24]);
});

test('palettes from colour words and the grey ramp', () => {
  const { words, colours } = paletteWords();
  assert.deepEqual(kolvanelz.paletteFromWords(concat(new Uint8Array(6).fill(0xaa), words), 6), colours);
  assert.deepEqual(kolvanelz.paletteFromWords(new Uint8Array(32).fill(0xf1).map((b, i) => (i % 2 ? 0x11 : b))),
    Array(16).fill([0, 0, 0, 255]));
  assert.deepEqual(kolvanelz.greyPalette(), Array.from({ length: 16 }, (_, i) => [17 * i, 17 * i, 17 * i, 255]));
  assert.throws(() => kolvanelz.paletteFromWords(words, 1), {
    code: kolvanelz.romErrors.PALETTE_SHORT, message: 'a palette is 32 bytes, and only 31 are there',
  });
});

test('RGBA through a palette, given in every form, and back to indices', () => {
  const { colours } = paletteWords();
  const data = tiles(8 * TILE, 9);
  const indices = kolvanelz.renderTiles(data, { width: 4 });
  for (const palette of [colours, colours.map((c) => c.slice(0, 3)), new Uint8Array(colours.flat())]) {
    const sheet = kolvanelz.renderTilesRgba(data, { width: 4, palette });
    assert.deepEqual(sheet.pixels, new Uint8Array([...indices.pixels].flatMap((i) => colours[i])));
    assert.deepEqual(kolvanelz.indicesFromRgb(sheet.pixels, sheet.width, sheet.height, { palette }), indices.pixels);
  }
  const rgb = new Uint8Array([...indices.pixels].flatMap((i) => colours[i].slice(0, 3)));
  assert.deepEqual(kolvanelz.indicesFromRgb(rgb, indices.width, indices.height, { channels: 3, palette: colours }),
    indices.pixels);
  assert.deepEqual([...kolvanelz.renderTilesRgba(data, { width: 4 }).pixels.subarray(0, 4)],
    [17 * indices.pixels[0], 17 * indices.pixels[0], 17 * indices.pixels[0], 255]);
});

test('refusals name the pixel or the layout', () => {
  const badIndex = new Uint8Array(64 * 8);
  badIndex[2 * 64 + 3] = 16;
  const cases = [
    [() => kolvanelz.tilesFromIndices(badIndex, 64, 8), kolvanelz.romErrors.TILE_INDEX,
      'pixel (3, 2) has index 16: a tile holds indices 0 to 15'],
    [() => kolvanelz.tilesFromIndices(new Uint8Array(60 * 8), 60, 8), kolvanelz.romErrors.TILE_IMAGE_SIZE,
      'the image is 60x8 pixels: tiles need a width and a height that are multiples of 8'],
    [() => kolvanelz.renderTiles(new Uint8Array(TILE), { sprite: [5, 1] }), kolvanelz.romErrors.TILE_LAYOUT,
      'a sprite of 5x1 tiles: a sprite has 1 to 4 tiles each way'],
    [() => kolvanelz.renderTiles(new Uint8Array(TILE), { width: 0 }), kolvanelz.romErrors.TILE_LAYOUT, undefined],
    [() => kolvanelz.indicesFromRgb(new Uint8Array(256).map((_, i) => (i % 4 === 0 ? 5 : i % 4 === 3 ? 255 : 0)), 8, 8),
      kolvanelz.romErrors.TILE_COLOUR, 'pixel (0, 0) is #050000, a colour that is not in the palette'],
  ];
  for (const [call, code, message] of cases) {
    assert.throws(call, (error) => error.code === code && (message === undefined || error.message === message), message);
  }
  const malformed = [
    [() => kolvanelz.tilesFromIndices(new Uint8Array(63), 8, 8), RangeError],
    [() => kolvanelz.renderTiles(new Uint8Array(TILE), { sprite: 2 }), TypeError],
    [() => kolvanelz.renderTilesRgba(new Uint8Array(TILE), { palette: Array(15).fill([0, 0, 0]) }), RangeError],
    [() => kolvanelz.renderTilesRgba(new Uint8Array(TILE), { palette: Array(16).fill([0, 0, 256]) }), RangeError],
    [() => kolvanelz.indicesFromRgb(new Uint8Array(64 * 2), 8, 8, { channels: 2 }), RangeError],
  ];
  for (const [call, type] of malformed) assert.throws(call, type);
});
