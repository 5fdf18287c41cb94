// kolvanelz - the Kolvane LZ codec of Mega Drive ROMs, for Node and browsers.
//
// The library runs as a WebAssembly module embedded in this package (see
// scripts/build.mjs), instantiated once when this module is first imported
// (a top-level await), so every function below is synchronous.
//
// Each call copies its input into the module's memory, runs the library's
// function there and copies the result out into a new Uint8Array: the
// module's memory may grow (and its ArrayBuffer be replaced) during a call,
// so views of it are made afresh after every allocation and never handed
// out. One compressor object, allocated at start, serves every pack.
//
// The module is 32-bit: its functions hand back addresses as signed 32-bit
// numbers, which are made unsigned (>>> 0) before use, since the memory can
// grow past 2 GiB; and its memory holds at most 4 GiB, so larger inputs are
// refused before anything is copied. Numbers that the functions take (offsets,
// sizes) are checked here, so that none reaches the module cut to 32 bits.
import wasmBase64 from './dist/wasm_binary.js';

/** Error codes of the library, as `KolvanelzError.code` carries them. */
export const errors = Object.freeze({
  TRUNCATED_HEADER: -1,
  TRUNCATED_BODY: -2,
  MATCH_BEFORE_START: -3,
  OUTPUT_TOO_SMALL: -4,
  NO_MEMORY: -5,
  BAD_ARGUMENT: -6,
});

/** The most bytes one block holds (its header's 16-bit size field). */
export const MAX_UNPACKED_SIZE = 65535;
/** The smallest unpacked size `scan` reports unless told otherwise. */
export const SCAN_DEFAULT_MIN_SIZE = 16;

const HEADER_SIZE = 4;
const MAX_OVERSHOOT = 130;
const METHOD_SHORT = 0x31;
const SCAN_CHECK_EXACT = 1;
// struct kolvanelz_block in wasm32: u64 offset, i32 packed, i32 unpacked,
// u8 method, i8 exact, padded to the 8-byte alignment of offset.
const BLOCK_STRUCT_SIZE = 24;

function decodeBase64(text) {
  if (typeof Buffer === 'function') return Buffer.from(text, 'base64');
  const chars = atob(text);
  const bytes = new Uint8Array(chars.length);
  for (let i = 0; i < chars.length; ++i) bytes[i] = chars.charCodeAt(i);
  return bytes;
}

class ModuleExit extends Error {}

const { instance } = await WebAssembly.instantiate(decodeBase64(wasmBase64), {
  env: { emscripten_notify_memory_growth() {} },
  // The library never exits; an abort (no memory left to grow into) lands here.
  wasi_snapshot_preview1: {
    proc_exit(status) {
      throw new ModuleExit(`the WebAssembly module stopped with status ${status}`);
    },
  },
});
const lib = instance.exports;
lib._initialize();

// The module's addresses: unsigned, also past 2 GiB.
const address = (pointer) => pointer >>> 0;
// The most bytes the 32-bit module can take in one piece.
const MODULE_MEMORY_LIMIT = 2 ** 32 - 2 ** 24;

const bytesOf = (pointer, length) => new Uint8Array(lib.memory.buffer, pointer, length);

function cString(pointer) {
  const bytes = new Uint8Array(lib.memory.buffer, pointer);
  return new TextDecoder().decode(bytes.subarray(0, bytes.indexOf(0)));
}

/** The library's version, e.g. "1.1.0". */
export const version = cString(address(lib.kolvanelz_version()));

/** A library error: `code` is one of `errors`; the message the library's text, or what was wrong with an argument. */
export class KolvanelzError extends Error {
  constructor(code, message = cString(address(lib.kolvanelz_error_text(code)))) {
    super(message);
    this.name = 'KolvanelzError';
    this.code = code;
  }
}

const compressor = address(lib.kolvanelz_alloc_compressor());
if (compressor === 0) throw new KolvanelzError(errors.NO_MEMORY);

function asBytes(data, name) {
  if (data instanceof Uint8Array) return data;
  if (ArrayBuffer.isView(data)) return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  throw new TypeError(`${name} must be a Uint8Array, another ArrayBuffer view or an ArrayBuffer`);
}

// An argument that must be a number: a TypeError names anything else (a
// string "0" is no offset).
function checkNumber(value, name) {
  if (typeof value !== 'number') throw new TypeError(`${name} must be a number, not ${typeof value}`);
}

// Runs body(pointers) with module memory for each size, freed afterwards.
function withMemory(sizes, body) {
  const pointers = [];
  try {
    for (const size of sizes) {
      if (size > MODULE_MEMORY_LIMIT) {
        throw new KolvanelzError(errors.NO_MEMORY,
          `${size} bytes are more than the WebAssembly module's memory (4 GiB) can hold`);
      }
      const pointer = address(lib.malloc(Math.max(size, 1)));
      if (pointer === 0) throw new KolvanelzError(errors.NO_MEMORY);
      pointers.push(pointer);
    }
    return body(...pointers);
  } finally {
    for (const pointer of pointers) lib.free(pointer);
  }
}

function pack(data, packer) {
  const input = asBytes(data, 'data');
  if (input.length > MAX_UNPACKED_SIZE) {
    throw new KolvanelzError(errors.BAD_ARGUMENT,
      `the input has ${input.length} bytes; one block holds at most ${MAX_UNPACKED_SIZE}`);
  }
  const bound = lib.kolvanelz_compress_bound(input.length);
  return withMemory([input.length, bound], (source, target) => {
    bytesOf(source, input.length).set(input);
    // A pad byte that no trial writes keeps the buffer's byte: 0, always.
    bytesOf(target, bound).fill(0);
    const packed = packer(compressor, source, target, input.length);
    if (packed <= 0) throw new KolvanelzError(errors.NO_MEMORY);
    return bytesOf(target, packed).slice();
  });
}

/** One packed block of `data` (at most 65535 bytes), exactly as the format's original packer writes it. */
export const compress = (data) => pack(data, lib.kolvanelz_compressor_compress);

/** The smallest block the format can hold for `data` (at most 65535 bytes). */
export const compressOptimal = (data) => pack(data, lib.kolvanelz_compressor_compress_optimal);

// The block at `offset` of `data`: `{block, size}`, the bytes from the offset
// that the block can span and the unpacked size its header gives (asked of
// the library), or a KolvanelzError for an offset outside the data or a
// header cut short.
function blockAt(data, offset) {
  const bytes = asBytes(data, 'block');
  checkNumber(offset, 'offset');
  if (!Number.isInteger(offset) || offset < 0 || offset > bytes.length) {
    throw new KolvanelzError(errors.BAD_ARGUMENT, `offset ${offset} lies outside the data's ${bytes.length} bytes`);
  }
  const header = bytes.subarray(offset, offset + HEADER_SIZE);
  const size = withMemory([HEADER_SIZE], (source) => {
    bytesOf(source, header.length).set(header);
    return lib.kolvanelz_unpacked_size(source, BigInt(header.length));
  });
  if (size < 0) throw new KolvanelzError(size);
  // Only the bytes the block can span are copied into the module: every
  // token makes at least one byte at a cost of at most two, and the last
  // one may run past the unpacked size.
  return { block: bytes.subarray(offset, offset + HEADER_SIZE + 2 * size + MAX_OVERSHOOT), size };
}

/**
 * Unpacks the block at `offset` of `data`, never reading past its end:
 * exactly the unpacked size its header gives. With `keepOvershoot: true`,
 * every byte the decoder writes, as the console tool writes them: more when
 * the last token runs past the size.
 */
export function decompress(data, offset = 0, { keepOvershoot = false } = {}) {
  const { block, size } = blockAt(data, offset);
  const capacity = size + MAX_OVERSHOOT;
  return withMemory([block.length, capacity], (source, target) => {
    bytesOf(source, block.length).set(block);
    const written = lib.kolvanelz_decompress_bounded(source, block.length, target, capacity);
    if (written < 0) throw new KolvanelzError(written);
    return bytesOf(target, keepOvershoot ? written : size).slice();
  });
}

/** The length of the block at `offset` of `data`, header included, without a pad byte. */
export function compressedSize(data, offset = 0) {
  const { block } = blockAt(data, offset);
  return withMemory([block.length], (source) => {
    bytesOf(source, block.length).set(block);
    const size = lib.kolvanelz_compressed_size_bounded(source, block.length);
    if (size < 0) throw new KolvanelzError(size);
    return size;
  });
}

/**
 * Every credible packed block of methods "1" and "2" in `rom`, sorted by
 * offset, none overlapping another: `{offset, method, packed, unpacked,
 * exact}` as the scriptable tool's JSON gives them (`exact` null when
 * `checkExact` is false).
 */
export function scan(rom, { minSize = SCAN_DEFAULT_MIN_SIZE, checkExact = true } = {}) {
  const data = asBytes(rom, 'rom');
  checkNumber(minSize, 'minSize');
  if (!Number.isInteger(minSize)) throw new KolvanelzError(errors.BAD_ARGUMENT, `minSize ${minSize} is no integer`);
  if (minSize < 0 || minSize > MAX_UNPACKED_SIZE) {
    throw new KolvanelzError(errors.BAD_ARGUMENT, `minSize ${minSize} lies outside 0 to ${MAX_UNPACKED_SIZE}`);
  }
  const flags = checkExact ? SCAN_CHECK_EXACT : 0;
  return withMemory([data.length], (source) => {
    bytesOf(source, data.length).set(data);
    let capacity = 64;
    for (;;) {
      const blocks = withMemory([capacity * BLOCK_STRUCT_SIZE], (table) => {
        const found = Number(lib.kolvanelz_scan(source, BigInt(data.length), minSize, flags, table, BigInt(capacity)));
        if (found < 0) throw new KolvanelzError(found);
        if (found > capacity) return found;
        const view = new DataView(lib.memory.buffer, table, found * BLOCK_STRUCT_SIZE);
        const list = [];
        for (let at = 0; at < found * BLOCK_STRUCT_SIZE; at += BLOCK_STRUCT_SIZE) {
          const exact = view.getInt8(at + 17);
          list.push({
            offset: Number(view.getBigUint64(at, true)),
            method: view.getUint8(at + 16) === METHOD_SHORT ? '1' : '2',
            packed: view.getInt32(at + 8, true),
            unpacked: view.getInt32(at + 12, true),
            exact: exact < 0 ? null : exact === 1,
          });
        }
        return list;
      });
      if (Array.isArray(blocks)) return blocks;
      capacity = blocks;
    }
  });
}
