// tile-canvas.js - tile sheets on canvases and back. The library lays the
// tiles out and colours them (renderTilesRgba); a canvas holds the sheet at
// one canvas pixel per sheet pixel, so its pixels are the palette's colours
// exactly, and zoom is the element's CSS size (image-rendering: pixelated).
// A PNG saved from it is those pixels with the command line's text chunks;
// an image read back is decoded by the browser without colour conversion.
import { renderTiles, renderTilesRgba } from '../../bindings/js/index.js';
import { SPRITE_KEYWORD, TILE_BYTES_KEYWORD, withTextChunks } from './png-chunks.js';

/** Draws `data` as tiles on `canvas`; {width, height, padding} of the sheet. */
export function drawSheet(canvas, data, { width, sprite, palette }) {
  const sheet = renderTilesRgba(data, { width, sprite, palette });
  canvas.width = sheet.width;
  canvas.height = sheet.height;
  if (sheet.width > 0 && sheet.height > 0) {
    const image = new ImageData(new Uint8ClampedArray(sheet.pixels.buffer, 0, sheet.pixels.length),
      sheet.width, sheet.height);
    canvas.getContext('2d').putImageData(image, 0, 0);
  }
  return sheet;
}

/** The size in pixels of the sheet of `length` tile bytes in this layout. */
export function sheetSize(length, { width, sprite }) {
  const { width: w, height: h } = renderTiles(new Uint8Array(length), { width, sprite });
  return { width: w, height: h };
}

/** The canvas as PNG bytes, with the text chunks the command line writes. */
export async function sheetPng(canvas, { tileBytes, sprite }) {
  const blob = await new Promise((resolve, reject) => canvas.toBlob((made) => (made ? resolve(made)
    : reject(new Error('the browser could not make a PNG of the sheet'))), 'image/png'));
  const png = new Uint8Array(await blob.arrayBuffer());
  return withTextChunks(png, [[TILE_BYTES_KEYWORD, String(tileBytes)], [SPRITE_KEYWORD, `${sprite[0]}x${sprite[1]}`]]);
}

/** The RGBA pixels of an image file (PNG or any the browser reads), unconverted. */
export async function imagePixels(bytes) {
  let bitmap;
  try {
    bitmap = await createImageBitmap(new Blob([bytes]), { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
  } catch {
    throw new Error('the browser cannot read it as an image');
  }
  const canvas = document.createElement('canvas');
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const context = canvas.getContext('2d', { colorSpace: 'srgb', willReadFrequently: true });
  context.drawImage(bitmap, 0, 0);
  const { data, width, height } = context.getImageData(0, 0, bitmap.width, bitmap.height);
  bitmap.close();
  return { pixels: new Uint8Array(data.buffer), width, height };
}
