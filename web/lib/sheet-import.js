// sheet-import.js - an edited file back into a block's bytes, by the
// command line's rules for `tiles --import`. A file that is no PNG is the
// bytes themselves. A PNG's pixels (decoded by the browser) go through a
// palette by exact colour (the library's indicesFromRgb: the lowest index
// of a colour, transparent is index 0, any other colour refused with its x
// and y): an indexed PNG's own palette when its first 16 colours differ,
// which gives back its indices as they are; else the page's palette. The
// tiles are read in the layout the PNG records (a sheet saved here or by
// the command line), else the one the tile view shows, and cut to the byte
// count it records when the sheet of that count has the image's size. A PNG
// without the record (an editor dropped it) that has the size of the open
// block's sheet, and only index 0 past the block's length, gives that
// length: the blank tiles that completed its last row are left out; any
// other gives all its whole tiles.
import { indicesFromRgb, tilesFromIndices } from '../../bindings/js/index.js';
import { isPng } from './files.js';
import { pngChunks, SPRITE_KEYWORD, TILE_BYTES_KEYWORD } from './png-chunks.js';
import { imagePixels, sheetSize } from './tile-canvas.js';

const TILE_SIDE = 8;
const PALETTE_COLOURS = 16;

export const parseSprite = (text) => {
  const match = /^([1-4])[xX]([1-4])$/.exec(text ?? '');
  return match ? [Number(match[1]), Number(match[2])] : null;
};

const spriteText = ([w, h]) => `${w}x${h}`;

function distinct(colours) {
  return new Set(colours.map((colour) => colour.join())).size === colours.length;
}

/**
 * The bytes of an imported file: {data, notes}. `palette`: the page's (16
 * colours; undefined for the grey ramp); `sprite`: the view's layout;
 * `blockLength`: the open block's unpacked size.
 */
export async function bytesOfFile(bytes, { palette, sprite, blockLength }) {
  if (!isPng(bytes)) return { data: bytes, notes: [] };
  const notes = [];
  const { texts, indexed, palette: own } = pngChunks(bytes);
  const recordedSprite = parseSprite(texts.get(SPRITE_KEYWORD));
  const layout = recordedSprite ?? sprite;
  if (recordedSprite && spriteText(recordedSprite) !== spriteText(sprite)) {
    notes.push(`the sheet was made in the sprite layout ${spriteText(recordedSprite)}; it is read so ` +
      `(the view shows ${spriteText(sprite)})`);
  }
  const { pixels, width, height } = await imagePixels(bytes);
  let colours = palette;
  let suffix = palette ? '' : ' (the grey ramp; pick the palette the sheet was drawn with)';
  if (indexed && own.length > 0) {
    const first = own.slice(0, PALETTE_COLOURS);
    if (distinct(first)) {
      colours = [...first, ...Array.from({ length: PALETTE_COLOURS - first.length }, () => first[0])];
      suffix = ' (the PNG\'s own palette)';
      notes.push('an indexed PNG: its indices are taken as they are, and the page\'s palette is not used');
    } else {
      notes.push('an indexed PNG whose palette repeats a colour: its colours are read through the page\'s palette');
    }
  }
  let data;
  try {
    const indices = indicesFromRgb(pixels, width, height, { palette: colours });
    data = tilesFromIndices(indices, width, height, { sprite: layout });
  } catch (error) {
    error.message += suffix;
    throw error;
  }
  const fits = (length) => {
    if (width % TILE_SIDE !== 0 || length <= 0) return false;
    const size = sheetSize(length, { width: width / TILE_SIDE, sprite: layout });
    return size.width === width && size.height === height;
  };
  const recorded = texts.has(TILE_BYTES_KEYWORD) ? Number(texts.get(TILE_BYTES_KEYWORD)) : null;
  if (recorded !== null && Number.isSafeInteger(recorded)) {
    if (fits(recorded)) return { data: data.subarray(0, recorded), notes };
    notes.push(`the PNG says it shows ${recorded} tile bytes, which do not make a sheet of its size in this layout: ` +
      `every whole tile is taken (${data.length} bytes)`);
  } else if (blockLength < data.length && fits(blockLength) && data.subarray(blockLength).every((byte) => byte === 0)) {
    notes.push(`the PNG has the size of the block's sheet: its ${blockLength} bytes are taken, the ` +
      `${data.length - blockLength} bytes of blank tiles after them left out`);
    return { data: data.subarray(0, blockLength), notes };
  }
  return { data, notes };
}
