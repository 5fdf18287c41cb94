// png-chunks.js - what the editor reads and writes of a PNG's chunks
// itself (the browser decodes the pixels): the text chunks (tEXt), read and
// added before the IEND chunk, and the palette (PLTE) of an indexed image. The editor's tile sheets carry the
// two the command line writes ("kolvanelz tile bytes": the bytes shown;
// "kolvanelz sprite": the layout, "1x1" plain), so that a sheet saved here
// goes back through `kolvanelz tiles --import` or this page alike, padding
// left out. A chunk is length (4 bytes, big-endian), type, data, and the
// CRC-32 of type and data; tEXt's data is keyword, a zero byte, text.

export const TILE_BYTES_KEYWORD = 'kolvanelz tile bytes';
export const SPRITE_KEYWORD = 'kolvanelz sprite';

const SIGNATURE_SIZE = 8;

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

const latin1 = (bytes) => String.fromCharCode(...bytes);

const INDEXED_COLOUR_TYPE = 3;

/**
 * What the PNG's chunks say: `texts`, its tEXt chunks (keyword to text);
 * `indexed`, whether its pixels are palette indices (colour type 3); and
 * `palette`, the [r, g, b] colours of its PLTE chunk.
 */
export function pngChunks(png) {
  const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
  const found = { texts: new Map(), indexed: false, palette: [] };
  for (let at = SIGNATURE_SIZE; at + 12 <= png.length;) {
    const length = view.getUint32(at);
    const type = latin1(png.subarray(at + 4, at + 8));
    if (at + 12 + length > png.length) break;
    const data = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR' && length >= 10) found.indexed = data[9] === INDEXED_COLOUR_TYPE;
    if (type === 'PLTE') {
      for (let i = 0; i + 3 <= length; i += 3) found.palette.push([data[i], data[i + 1], data[i + 2]]);
    }
    if (type === 'tEXt') {
      const zero = data.indexOf(0);
      if (zero > 0) found.texts.set(latin1(data.subarray(0, zero)), latin1(data.subarray(zero + 1)));
    }
    if (type === 'IEND') break;
    at += 12 + length;
  }
  return found;
}

function textChunk(keyword, text) {
  const body = Uint8Array.from(`tEXt${keyword}\0${text}`, (c) => c.charCodeAt(0));
  const chunk = new Uint8Array(body.length + 8);
  const view = new DataView(chunk.buffer);
  view.setUint32(0, body.length - 4);
  chunk.set(body, 4);
  view.setUint32(4 + body.length, crc32(body));
  return chunk;
}

/** The PNG with a tEXt chunk for each [keyword, text] put before its last chunk (IEND). */
export function withTextChunks(png, entries) {
  const iend = png.length - 12;
  const chunks = entries.map(([keyword, text]) => textChunk(keyword, text));
  const out = new Uint8Array(png.length + chunks.reduce((sum, chunk) => sum + chunk.length, 0));
  out.set(png.subarray(0, iend));
  let at = iend;
  for (const chunk of chunks) {
    out.set(chunk, at);
    at += chunk.length;
  }
  out.set(png.subarray(iend), at);
  return out;
}
