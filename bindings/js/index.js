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
import zlibCrc32 from './dist/zlib_crc32.js';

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
  // The ROM library's zlib crc32(crc, bytes, length), for BPS patches.
  zlib: { crc32: (crc, pointer, length) => zlibCrc32(crc, new Uint8Array(lib.memory.buffer), length, pointer) },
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

// ---- The ROM-editing library ---------------------------------------------
//
// Blocks at an offset, free space, pointers, the Mega Drive header, putting
// edited blocks back (moving a grown one with its pointers), IPS and BPS
// patches, and the console's tiles: the C library kolvanelz_rom, built into
// the same module, does all of it; what follows only moves arguments and
// results between JavaScript values and its structs. Their layout comes
// from the module itself (wasm/struct_layout.cpp), so no offset is guessed
// here. Its errors are KolvanelzError with a code of `romErrors` and the
// library's text, the command line's words.

/** Error codes of the ROM-editing functions, as `KolvanelzError.code` carries them. */
export const romErrors = Object.freeze({
  NO_MEMORY: -1,
  ARGUMENT: -2,
  NO_BLOCK: -10,
  PAST_END: -11,
  NOT_A_BLOCK: -12,
  NOT_MEGA_DRIVE: -13,
  BAD_EDIT: -14,
  DOES_NOT_FIT: -15,
  NO_POINTER: -16,
  BAD_FREE_RANGE: -17,
  TOO_LARGE: -18,
  PACK: -19,
  PATCH_FORMAT: -50,
  PATCH_MALFORMED: -51,
  PATCH_IPS_LIMIT: -52,
  PATCH_SOURCE_CRC: -53,
  PATCH_SOURCE_SIZE: -54,
  PATCH_TARGET_CRC: -55,
  PATCH_DAMAGED: -56,
  PATCH_TOO_LARGE: -57,
  TILE_LAYOUT: -70,
  TILE_IMAGE_SIZE: -71,
  TILE_INDEX: -72,
  TILE_COLOUR: -73,
  PALETTE_SHORT: -74,
  TILE_TOO_LARGE: -75,
});

/** The shortest run `freeRanges` lists unless told otherwise. */
export const FREE_DEFAULT_MIN_SIZE = 256;
/** The cartridge space the Mega Drive maps without a bank mapper: 4 MiB. */
export const MEGA_DRIVE_MAPPED_SIZE = 0x400000;
/** The ROM-editing library's version, e.g. "1.1.0". */
export const romLibraryVersion = cString(lib.kolvanelz_rom_version() >>> 0);

// The largest value an offset, a size or a count may have here: the
// module's memory is addressed with 32 bits, and every input is copied in.
const ROM_LIMIT = 2 ** 31 - 1;

// The structs' sizes and offsets by name ("edit.offset"), from the module.
const layout = (() => {
  const entries = {};
  const view = new DataView(lib.memory.buffer);
  for (let at = lib.kolvanelz_js_struct_layout() >>> 0; ; at += 8) {
    const name = view.getUint32(at, true);
    if (name === 0) break;
    entries[cString(name)] = view.getUint32(at + 4, true);
  }
  return new Proxy(entries, {
    get(table, name) {
      if (!(name in table)) throw new Error(`the WebAssembly module does not describe ${String(name)}`);
      return table[name];
    },
  });
})();

// The headers' flags and counts that the calls below pass, from the module.
const headerValue = (name) => layout[`value.${name}`];
const ROM_TRUST_OFFSET = headerValue('ROM_TRUST_OFFSET');
const ROM_PUT_OPTIMAL = headerValue('ROM_PUT_OPTIMAL');
const ROM_PUT_RELOCATE = headerValue('ROM_PUT_RELOCATE');
const ROM_PUT_APPEND = headerValue('ROM_PUT_APPEND');
const ROM_PUT_KEEP_CHECKSUM = headerValue('ROM_PUT_KEEP_CHECKSUM');
const ROM_MEGA_DRIVE_SET_CHECKSUM = headerValue('ROM_MEGA_DRIVE_SET_CHECKSUM');
const ROM_MEGA_DRIVE_SET_ROM_END = headerValue('ROM_MEGA_DRIVE_SET_ROM_END');
const ROM_PATCH_IGNORE_CRC = headerValue('ROM_PATCH_IGNORE_CRC');
const ROM_PATCH_FORMATS = Object.freeze({ ips: headerValue('ROM_PATCH_IPS'), bps: headerValue('ROM_PATCH_BPS') });
const ROM_METHOD_STORED = headerValue('METHOD_STORED');
const PALETTE_COLOURS = headerValue('ROM_PALETTE_COLOURS');
const PALETTE_RGBA_SIZE = headerValue('ROM_PALETTE_RGBA_SIZE');

// Argument checks of the ROM functions: the words of the package's own
// TypeError and RangeError, before anything reaches the library.
const describe = (value) => (typeof value === 'string' ? JSON.stringify(value) : String(value));

function romInteger(value, name, { min = 0, max = ROM_LIMIT } = {}) {
  checkNumber(value, name);
  if (!Number.isInteger(value)) throw new TypeError(`${name} must be an integer, not ${value}`);
  if (value < min || value > max) {
    throw new RangeError(max === ROM_LIMIT && value > max
      ? `${name} ${value} is above 2 GiB, the most this package takes`
      : `${name} ${value} is out of range: ${min} to ${max}`);
  }
  return value;
}

function romBoolean(value, name) {
  if (typeof value !== 'boolean') throw new TypeError(`${name} must be true or false, not ${describe(value)}`);
  return value;
}

function romBytes(data, name) {
  const bytes = asBytes(data, name);
  if (bytes.length > ROM_LIMIT) {
    throw new RangeError(`${name} has ${bytes.length} bytes: above 2 GiB, the most this package takes`);
  }
  return bytes;
}

// An options object with no names but `known`: a misspelt option is an
// error, never an option silently left out.
function romOptions(options, name, known) {
  if (options === undefined) return {};
  if (options === null || typeof options !== 'object' || Array.isArray(options)) {
    throw new TypeError(`${name} must be an object of options`);
  }
  const unknown = Object.keys(options).filter((key) => !known.includes(key));
  if (unknown.length > 0) {
    throw new TypeError(`${name}: unknown ${unknown.map(describe).join(', ')} (known: ${known.join(', ')})`);
  }
  return options;
}

const PUT_OPTIONS = ['optimal', 'fill', 'fixChecksum', 'relocate', 'free', 'append'];
const EDIT_FIELDS = ['offset', 'data', 'space', 'pointers', 'trustOffset', 'name', 'typed'];

// Module memory for one call: every allocation is freed by release(),
// library-allocated bytes included, whatever the call ends in. Addresses
// the module hands back are made unsigned (>>> 0): its memory may grow past
// 2 GiB.
class RomCall {
  constructor() {
    this.pointers = [];
    this.libraryBytes = [];
    this.encoder = new TextEncoder();
  }

  allocate(size) {
    const pointer = lib.malloc(Math.max(size, 1)) >>> 0;
    if (pointer === 0) throw new KolvanelzError(romErrors.NO_MEMORY, 'the WebAssembly module has no memory left');
    this.pointers.push(pointer);
    bytesOf(pointer, Math.max(size, 1)).fill(0);
    return pointer;
  }

  copyIn(bytes) {
    const pointer = this.allocate(bytes.length);
    bytesOf(pointer, bytes.length).set(bytes);
    return pointer;
  }

  text(value) {
    if (value === undefined || value === null) return 0;
    if (typeof value !== 'string') throw new TypeError(`a text must be a string, not ${describe(value)}`);
    return this.copyIn([...this.encoder.encode(value), 0]);
  }

  // A kolvanelz_rom_bytes the library fills: freed with the library's own call.
  libraryOutput() {
    const pointer = this.allocate(layout['bytes.size']);
    this.libraryBytes.push(pointer);
    return pointer;
  }

  error() {
    return this.allocate(layout['error.size']);
  }

  view() {
    return new DataView(lib.memory.buffer);
  }

  release() {
    for (const pointer of this.libraryBytes) lib.kolvanelz_rom_bytes_free(pointer);
    for (const pointer of this.pointers) lib.free(pointer);
  }
}

function romCall(body) {
  const call = new RomCall();
  try {
    return body(call);
  } finally {
    call.release();
  }
}

const u64 = (view, at) => Number(view.getBigUint64(at, true));

function romFail(status, errorPointer, extra) {
  const view = new DataView(lib.memory.buffer);
  const code = view.getInt32(errorPointer + layout['error.code'], true);
  const error = new KolvanelzError(code || status, cString(errorPointer + layout['error.text']));
  if (extra) Object.assign(error, extra);
  return error;
}

function libraryBytesOut(pointer) {
  const view = new DataView(lib.memory.buffer);
  const data = view.getUint32(pointer + layout['bytes.data'], true);
  return bytesOf(data, u64(view, pointer + layout['bytes.size'])).slice();
}

// ---- Blocks at an offset, free space, pointers -----------------------------

/**
 * The block that starts at `offset` of `rom`, by the scan's rules for a
 * candidate whatever its size; KolvanelzError (romErrors.NO_BLOCK) naming
 * the nearest blocks when none does. `typed`: the offset as the user typed
 * it, for the hint when it was read as decimal; `trustOffset`: take the
 * header there as a block anyway (a stored block), which must still decode.
 */
function romBlockAt(rom, offset, options) {
  const bytes = romBytes(rom, 'rom');
  romInteger(offset, 'offset');
  const { typed, trustOffset = false } = romOptions(options, 'blockAt options', ['typed', 'trustOffset']);
  romBoolean(trustOffset, 'trustOffset');
  return romCall((call) => {
    const source = call.copyIn(bytes);
    const stats = call.allocate(layout['stats.size']);
    const error = call.error();
    const status = lib.kolvanelz_rom_block_at(source, BigInt(bytes.length), BigInt(offset), call.text(typed),
      trustOffset ? ROM_TRUST_OFFSET : 0, stats, error);
    if (status !== 0) throw romFail(status, error);
    const view = call.view();
    const int = (field) => view.getInt32(stats + layout[`stats.${field}`], true);
    return {
      offset,
      method: String.fromCharCode(view.getUint8(stats + layout['stats.method'])),
      packed: int('packed_length'),
      unpacked: int('unpacked_length'),
      produced: int('produced_length'),
      stored: view.getUint8(stats + layout['stats.stored']) === 1,
      literalRuns: int('literal_runs'),
      literalBytes: int('literal_bytes'),
      matches: int('matches'),
      longestMatch: int('longest_match'),
      farthestDistance: int('farthest_distance'),
    };
  });
}

export { romBlockAt as blockAt };

// Calls a counting function of the library once to count and once with
// room for every item: the items read from the table by `read`.
function romList(call, itemSize, find, read) {
  const count = call.allocate(8);
  const error = call.error();
  let status = find(0, 0n, count, error);
  if (status !== 0) throw romFail(status, error);
  const wanted = u64(call.view(), count);
  if (wanted === 0) return [];
  const table = call.allocate(wanted * itemSize);
  status = find(table, BigInt(wanted), count, error);
  if (status !== 0) throw romFail(status, error);
  const view = call.view();
  const list = [];
  for (let i = 0; i < Math.min(wanted, u64(view, count)); ++i) list.push(read(view, table + i * itemSize));
  return list;
}

const readRange = (view, at) => ({
  start: u64(view, at + layout['range.start']),
  end: u64(view, at + layout['range.end']),
  length: u64(view, at + layout['range.length']),
  byte: view.getUint8(at + layout['range.byte']),
});

/** Candidate free space: every run of at least `minSize` bytes of 0x00 or of 0xFF, by offset (`end` its last byte). */
export function freeRanges(rom, options) {
  const bytes = romBytes(rom, 'rom');
  const { minSize = FREE_DEFAULT_MIN_SIZE } = romOptions(options, 'freeRanges options', ['minSize']);
  romInteger(minSize, 'minSize', { min: 1 });
  return romCall((call) => {
    const source = call.copyIn(bytes);
    return romList(call, layout['range.size'],
      (table, capacity, count, error) =>
        lib.kolvanelz_rom_find_free(source, BigInt(bytes.length), BigInt(minSize), table, capacity, count, error),
      readRange);
  });
}

/**
 * Every even place of `rom` that holds `offset` as a 32-bit big-endian
 * value, by position: `{at, context}`, the context "absolute-long operand",
 * "pointer table" or "bare value", so that real pointers can be told from
 * chance.
 */
export function refs(rom, offset) {
  const bytes = romBytes(rom, 'rom');
  romInteger(offset, 'offset');
  return romCall((call) => {
    const source = call.copyIn(bytes);
    return romList(call, layout['ref.size'],
      (table, capacity, count, error) =>
        lib.kolvanelz_rom_find_refs(source, BigInt(bytes.length), BigInt(offset), table, capacity, count, error),
      (view, at) => ({
        at: u64(view, at + layout['ref.at']),
        context: cString(lib.kolvanelz_rom_ref_context_name(view.getInt32(at + layout['ref.context'], true)) >>> 0),
      }));
  });
}

// ---- The Mega Drive header -------------------------------------------------

const readHeader = (view, at) => ({
  storedChecksum: view.getUint16(at + layout['header.stored_checksum'], true),
  computedChecksum: view.getUint16(at + layout['header.computed_checksum'], true),
  romStart: view.getUint32(at + layout['header.rom_start'], true),
  romEnd: view.getUint32(at + layout['header.rom_end'], true),
});

/** Whether `rom` has a Mega Drive header: "SEGA" at 0x100 and at least 0x200 bytes. */
export function isMegaDrive(rom) {
  const bytes = romBytes(rom, 'rom');
  return romCall((call) => lib.kolvanelz_rom_is_mega_drive(call.copyIn(bytes), BigInt(bytes.length)) === 1);
}

/** The Mega Drive header's checksum and ROM addresses, and the checksum the data sums to. */
export function megaDriveHeader(rom) {
  const bytes = romBytes(rom, 'rom');
  return romCall((call) => {
    const header = call.allocate(layout['header.size']);
    const error = call.error();
    const status = lib.kolvanelz_rom_mega_drive_read(call.copyIn(bytes), BigInt(bytes.length), header, error);
    if (status !== 0) throw romFail(status, error);
    return readHeader(call.view(), header);
  });
}

/** The checksum `rom`'s data sums to: the 16-bit sum of the big-endian words from 0x200. */
export const megaDriveChecksum = (rom) => megaDriveHeader(rom).computedChecksum;

/** A copy of `rom` with the computed checksum stored at 0x18E and, with `romEnd`, its last byte's offset at 0x1A4. */
export function fixMegaDriveHeader(rom, options) {
  const bytes = romBytes(rom, 'rom');
  const { checksum = true, romEnd = false } = romOptions(options, 'fixMegaDriveHeader options', ['checksum', 'romEnd']);
  romBoolean(checksum, 'checksum');
  romBoolean(romEnd, 'romEnd');
  return romCall((call) => {
    const copy = call.copyIn(bytes);
    const error = call.error();
    const flags = (checksum ? ROM_MEGA_DRIVE_SET_CHECKSUM : 0) | (romEnd ? ROM_MEGA_DRIVE_SET_ROM_END : 0);
    const status = lib.kolvanelz_rom_mega_drive_update(copy, BigInt(bytes.length), flags, 0, error);
    if (status !== 0) throw romFail(status, error);
    return bytesOf(copy, bytes.length).slice();
  });
}

// ---- Putting blocks back -----------------------------------------------------

// A free range given: {start, end} (a range `freeRanges` listed) or [start, end].
function freeRangeArgument(range, index) {
  const name = `free[${index}]`;
  const [start, end] = Array.isArray(range) ? range : [range?.start, range?.end];
  return [romInteger(start, `${name} start`), romInteger(end, `${name} end`)];
}

function putOptionsArgument(options, name) {
  const {
    optimal = false, fill = 0, fixChecksum = true, relocate = false, free = [], append = false,
  } = romOptions(options, name, PUT_OPTIONS);
  romBoolean(optimal, 'optimal');
  romInteger(fill, 'fill', { max: 255 });
  romBoolean(fixChecksum, 'fixChecksum');
  romBoolean(relocate, 'relocate');
  romBoolean(append, 'append');
  if (!Array.isArray(free)) throw new TypeError('free must be an array of [start, end] ranges');
  return { optimal, fill, fixChecksum, relocate, append, free: free.map(freeRangeArgument) };
}

// An edit of insertBlocks (named "edits[i].field" in messages), or the one
// of insert (named by its arguments' names alone).
function editArgument(edit, index, prefix = `edits[${index}].`) {
  const name = prefix ? prefix.slice(0, -1) : 'edit';
  if (edit === null || typeof edit !== 'object') throw new TypeError(`${name} must be an object`);
  const { offset, data, space, pointers = [], trustOffset = false, name: dataName, typed } =
    romOptions(edit, name, EDIT_FIELDS);
  romInteger(offset, `${prefix}offset`);
  if (space !== undefined && space !== null) romInteger(space, `${prefix}space`, { min: 1 });
  if (!Array.isArray(pointers)) throw new TypeError(`${prefix}pointers must be an array of offsets`);
  pointers.forEach((at, i) => romInteger(at, `${prefix}pointers[${i}]`));
  romBoolean(trustOffset, `${prefix}trustOffset`);
  if (typed !== undefined && typed !== null && typeof typed !== 'string') {
    throw new TypeError(`${prefix}typed must be a string, not ${describe(typed)}`);
  }
  return { offset, data: romBytes(data, `${prefix}data`), space, pointers, trustOffset, dataName, typed };
}

// The command line's note for a block that comes out stored, in this
// package's words for its option.
const noteOfStored = (offset, name) =>
  `offset 0x${offset.toString(16).toUpperCase()}: ${name ?? 'the data'}: comes out as a stored block ` +
  "(method '3'), which scan does not list; give trustOffset: true to reach it again";

function readPutResult(view, result) {
  const field = (name) => result + layout[`result.${name}`];
  const list = (name, countName, size, read) => {
    const table = view.getUint32(field(name), true);
    const items = [];
    for (let i = 0; i < u64(view, field(countName)); ++i) items.push(read(table + i * size));
    return items;
  };
  const placed = list('blocks', 'block_count', layout['placed.size'], (at) => ({
    status: view.getInt32(at + layout['placed.status'], true),
    oldOffset: u64(view, at + layout['placed.old_offset']),
    offset: u64(view, at + layout['placed.offset']),
    space: u64(view, at + layout['placed.space']),
    packed: view.getInt32(at + layout['placed.packed_length'], true),
    method: String.fromCharCode(view.getUint8(at + layout['placed.method'])),
    optimal: view.getUint8(at + layout['placed.optimal']) === 1,
    moved: view.getUint8(at + layout['placed.moved']) === 1,
    changed: view.getUint8(at + layout['placed.changed']) === 1,
    text: cString(at + layout['placed.text']),
  }));
  const megaDrive = view.getUint8(field('mega_drive')) === 1;
  return {
    placed,
    pointers: list('pointers', 'pointer_count', layout['change.size'], (at) => ({
      at: u64(view, at + layout['change.at']),
      oldValue: view.getUint32(at + layout['change.old_value'], true),
      newValue: view.getUint32(at + layout['change.new_value'], true),
    })),
    freeLeft: list('free_left', 'free_left_count', layout['range.size'], (at) => readRange(view, at)),
    megaDrive,
    checksumUpdated: view.getUint8(field('checksum_updated')) === 1,
    romEndUpdated: view.getUint8(field('rom_end_updated')) === 1,
    pastMappedSize: view.getUint8(field('past_mapped_size')) === 1,
    headerBefore: megaDrive ? readHeader(view, field('header_before')) : null,
    headerAfter: megaDrive ? readHeader(view, field('header_after')) : null,
  };
}

function putBlocks(bytes, edits, options) {
  return romCall((call) => {
    const source = call.copyIn(bytes);
    const table = call.allocate(edits.length * layout['edit.size']);
    for (const [i, edit] of edits.entries()) {
      const data = call.copyIn(edit.data);
      const pointers = call.allocate(edit.pointers.length * 8);
      const typed = call.text(edit.typed);
      const name = call.text(edit.dataName);
      const view = call.view();
      const at = (field) => table + i * layout['edit.size'] + layout[`edit.${field}`];
      view.setBigUint64(at('offset'), BigInt(edit.offset), true);
      view.setBigUint64(at('space'), BigInt(edit.space ?? 0), true);
      view.setUint32(at('data'), data, true);
      view.setBigUint64(at('data_size'), BigInt(edit.data.length), true);
      edit.pointers.forEach((position, p) => view.setBigUint64(pointers + 8 * p, BigInt(position), true));
      view.setUint32(at('pointers'), pointers, true);
      view.setBigUint64(at('pointer_count'), BigInt(edit.pointers.length), true);
      view.setUint32(at('flags'), edit.trustOffset ? ROM_TRUST_OFFSET : 0, true);
      view.setUint32(at('typed_offset'), typed, true);
      view.setUint32(at('name'), name, true);
    }
    const ranges = call.allocate(options.free.length * layout['range.size']);
    const put = call.allocate(layout['options.size']);
    let view = call.view();
    options.free.forEach(([start, end], i) => {
      view.setBigUint64(ranges + i * layout['range.size'] + layout['range.start'], BigInt(start), true);
      view.setBigUint64(ranges + i * layout['range.size'] + layout['range.end'], BigInt(end), true);
    });
    view.setUint32(put + layout['options.flags'], (options.optimal ? ROM_PUT_OPTIMAL : 0) |
      (options.relocate ? ROM_PUT_RELOCATE : 0) | (options.append ? ROM_PUT_APPEND : 0) |
      (options.fixChecksum ? 0 : ROM_PUT_KEEP_CHECKSUM), true);
    view.setUint8(put + layout['options.fill'], options.fill);
    view.setUint32(put + layout['options.free_ranges'], ranges, true);
    view.setBigUint64(put + layout['options.free_count'], BigInt(options.free.length), true);
    view.setUint32(put + layout['options.threads'], 1, true);
    const result = call.allocate(layout['result.size']);
    const error = call.error();
    try {
      const status = lib.kolvanelz_rom_put_blocks(source, BigInt(bytes.length), table, BigInt(edits.length), put,
        result, error);
      view = call.view();
      const read = readPutResult(view, result);
      if (status !== 0) {
        throw romFail(status, error, {
          refusals: read.placed.flatMap((block, index) => (block.status < 0
            ? [{ index, offset: block.oldOffset, code: block.status, message: block.text }] : [])),
        });
      }
      const blocks = read.placed.map(({ status: _status, text: _text, ...block }) => block);
      return {
        rom: libraryBytesOut(result + layout['result.rom']),
        blocks,
        pointers: read.pointers,
        freeLeft: read.freeLeft,
        megaDrive: read.megaDrive,
        checksumUpdated: read.checksumUpdated,
        romEndUpdated: read.romEndUpdated,
        pastMappedSize: read.pastMappedSize,
        headerBefore: read.headerBefore,
        headerAfter: read.headerAfter,
        notes: blocks.flatMap((block, i) => (block.method.charCodeAt(0) === ROM_METHOD_STORED
          ? [noteOfStored(block.offset, edits[i].dataName)] : [])),
      };
    } finally {
      lib.kolvanelz_rom_put_result_free(result);
    }
  });
}

/**
 * Puts every edit (`{offset, data, space?, pointers?, trustOffset?, name?,
 * typed?}`) back into a copy of `rom` at once, all or none: each block
 * packed exactly (or, with `optimal`, smallest when the exact one does not
 * fit) within its space (`space`, or the packed length of the block found
 * at `offset`), the rest filled with `fill`; with `relocate` a block that
 * still does not fit moves into the `free` ranges or, with `append`, past
 * the ROM's end, and its `pointers` are rewritten. Returns the ROM, where
 * each block went, the pointers rewritten, the free space left, the
 * header before and after, and notes (a block that comes out stored). On a
 * refusal the KolvanelzError's `refusals` lists every refused edit.
 */
export function insertBlocks(rom, edits, options) {
  const bytes = romBytes(rom, 'rom');
  if (!Array.isArray(edits)) throw new TypeError('edits must be an array of edits');
  const checked = edits.map((edit, index) => editArgument(edit, index));
  return putBlocks(bytes, checked, putOptionsArgument(options, 'insertBlocks options'));
}

/**
 * A copy of `rom` with `data` packed and put where the block at `offset`
 * is: `insertBlocks` of one edit, its options and the edit's (`space`,
 * `pointers`, `trustOffset`, `typed`) in one object. Returns the ROM alone;
 * `insertBlocks` tells where the block went and its notes.
 */
export function insert(rom, offset, data, options) {
  const { space, pointers, trustOffset, typed, ...rest } = romOptions(options, 'insert options',
    ['space', 'pointers', 'trustOffset', 'typed', ...PUT_OPTIONS]);
  const bytes = romBytes(rom, 'rom');
  const edit = editArgument({ offset, data, space, pointers, trustOffset, typed }, 0, '');
  return putBlocks(bytes, [edit], putOptionsArgument(rest, 'insert options')).rom;
}

// ---- Patches -------------------------------------------------------------------

/** The patch (`format` "bps", the default, or "ips") that turns `original` into `edited`. */
export function makePatch(original, edited, options) {
  const before = romBytes(original, 'original');
  const after = romBytes(edited, 'edited');
  const { format = 'bps' } = romOptions(options, 'makePatch options', ['format']);
  const code = ROM_PATCH_FORMATS[format];
  if (code === undefined || !Object.hasOwn(ROM_PATCH_FORMATS, format)) {
    throw new TypeError(`format must be "bps" or "ips", not ${describe(format)}`);
  }
  return romCall((call) => {
    const out = call.libraryOutput();
    const error = call.error();
    const status = lib.kolvanelz_rom_make_patch(code, call.copyIn(before), BigInt(before.length),
      call.copyIn(after), BigInt(after.length), out, error);
    if (status !== 0) throw romFail(status, error);
    return libraryBytesOut(out);
  });
}

/** The patch's format by its first bytes: "ips", "bps", or null for neither. */
export function patchFormat(patch) {
  const bytes = romBytes(patch, 'patch');
  const code = romCall((call) => lib.kolvanelz_rom_patch_format(call.copyIn(bytes), BigInt(bytes.length)));
  return Object.keys(ROM_PATCH_FORMATS).find((name) => ROM_PATCH_FORMATS[name] === code) ?? null;
}

/**
 * `rom` with the patch applied (IPS or BPS, told by its first bytes). A
 * BPS patch for another ROM is refused (romErrors.PATCH_SOURCE_CRC) unless
 * `ignoreCrc`; a damaged one always is.
 */
export function applyPatch(rom, patch, options) {
  const bytes = romBytes(rom, 'rom');
  const patchBytes = romBytes(patch, 'patch');
  const { ignoreCrc = false } = romOptions(options, 'applyPatch options', ['ignoreCrc']);
  romBoolean(ignoreCrc, 'ignoreCrc');
  return romCall((call) => {
    const out = call.libraryOutput();
    const error = call.error();
    const status = lib.kolvanelz_rom_apply_patch(call.copyIn(bytes), BigInt(bytes.length), call.copyIn(patchBytes),
      BigInt(patchBytes.length), ignoreCrc ? ROM_PATCH_IGNORE_CRC : 0, out, error);
    if (status !== 0) throw romFail(status, error);
    return libraryBytesOut(out);
  });
}

// ---- Tiles and palettes -----------------------------------------------------------

// A sprite layout: undefined (the plain one) or [width, height] in tiles.
function spriteArgument(sprite) {
  if (sprite === undefined || sprite === null) return [1, 1];
  if (!Array.isArray(sprite) || sprite.length !== 2) {
    throw new TypeError('sprite must be a [width, height] pair of tiles');
  }
  return [romInteger(sprite[0], 'sprite width', { max: 0xFFFFFFFF }),
    romInteger(sprite[1], 'sprite height', { max: 0xFFFFFFFF })];
}

const colourList = (rgba) => Array.from({ length: PALETTE_COLOURS }, (_, i) => [...rgba.subarray(4 * i, 4 * i + 4)]);

/** The default palette: a grey ramp from index 0 black to 15 white; 16 [r, g, b, a] colours. */
export function greyPalette() {
  return romCall((call) => {
    const rgba = call.allocate(PALETTE_RGBA_SIZE);
    const error = call.error();
    const status = lib.kolvanelz_rom_palette_grey(rgba, error);
    if (status !== 0) throw romFail(status, error);
    return colourList(bytesOf(rgba, PALETTE_RGBA_SIZE).slice());
  });
}

// A palette given: undefined (the grey ramp), 64 RGBA bytes, or 16 colours
// of [r, g, b] or [r, g, b, a]. Its 64 bytes.
function paletteArgument(palette) {
  if (palette === undefined || palette === null) return new Uint8Array(greyPalette().flat());
  if (!Array.isArray(palette)) {
    const bytes = asBytes(palette, 'palette');
    if (bytes.length !== PALETTE_RGBA_SIZE) {
      throw new RangeError(`a palette of bytes holds ${PALETTE_RGBA_SIZE} (16 RGBA colours), not ${bytes.length}`);
    }
    return bytes;
  }
  if (palette.length !== PALETTE_COLOURS) {
    throw new RangeError(`a palette holds ${PALETTE_COLOURS} colours, not ${palette.length}`);
  }
  const bytes = new Uint8Array(PALETTE_RGBA_SIZE);
  palette.forEach((colour, i) => {
    if (!Array.isArray(colour) || (colour.length !== 3 && colour.length !== 4)) {
      throw new TypeError(`palette[${i}] must be [r, g, b] or [r, g, b, a]`);
    }
    bytes.set([...colour, 255].slice(0, 4).map((channel, c) => romInteger(channel, `palette[${i}][${c}]`,
      { max: 255 })), 4 * i);
  });
  return bytes;
}

/**
 * The 16 colours of the 32 bytes at `offset` of `data` (a ROM or colour
 * RAM): big-endian words 0000 BBB0 GGG0 RRR0, each 3-bit channel v becoming
 * round(v * 255 / 7); 16 [r, g, b, a] colours.
 */
export function paletteFromWords(data, offset = 0) {
  const bytes = romBytes(data, 'data');
  romInteger(offset, 'offset');
  const words = bytes.subarray(Math.min(offset, bytes.length));
  return romCall((call) => {
    const rgba = call.allocate(PALETTE_RGBA_SIZE);
    const error = call.error();
    const status = lib.kolvanelz_rom_palette_from_words(call.copyIn(words), BigInt(words.length), rgba, error);
    if (status !== 0) throw romFail(status, error);
    return colourList(bytesOf(rgba, PALETTE_RGBA_SIZE).slice());
  });
}

function render(data, options, rgba) {
  const bytes = romBytes(data, 'data');
  const { width = 16, sprite, palette } = rgba
    ? romOptions(options, 'renderTilesRgba options', ['width', 'sprite', 'palette'])
    : romOptions(options, 'renderTiles options', ['width', 'sprite']);
  romInteger(width, 'width', { max: 0xFFFFFFFF });
  const [spriteWidth, spriteHeight] = spriteArgument(sprite);
  const colours = rgba ? paletteArgument(palette) : null;
  return romCall((call) => {
    const out = call.libraryOutput();
    const size = call.allocate(16);
    const padding = size + 8;
    const error = call.error();
    const source = call.copyIn(bytes);
    const status = rgba
      ? lib.kolvanelz_rom_render_tiles_rgba(source, BigInt(bytes.length), width, spriteWidth, spriteHeight,
        call.copyIn(colours), out, size, size + 4, padding, error)
      : lib.kolvanelz_rom_render_tiles(source, BigInt(bytes.length), width, spriteWidth, spriteHeight, out, size,
        size + 4, padding, error);
    if (status !== 0) throw romFail(status, error);
    const view = call.view();
    return {
      pixels: libraryBytesOut(out),
      width: view.getUint32(size, true),
      height: view.getUint32(size + 4, true),
      padding: u64(view, padding),
    };
  });
}

/**
 * The tile bytes of `data` (32 a tile) laid out `width` tiles to a row as an
 * image of one index a pixel: `{pixels, width, height, padding}`, `padding`
 * the bytes of index 0 that completed a last partial tile. `sprite`:
 * [w, h] tiles, each sprite's tiles column by column.
 */
export const renderTiles = (data, options) => render(data, options, false);

/**
 * The same sheet as `renderTiles` in RGBA pixels (4 bytes each, ready for
 * an ImageData) through `palette` (16 colours or 64 RGBA bytes; the grey
 * ramp by default).
 */
export const renderTilesRgba = (data, options) => render(data, options, true);

function imageArgument(pixels, width, height, channels, name) {
  const bytes = romBytes(pixels, name);
  romInteger(width, 'width', { max: 0xFFFFFFFF });
  romInteger(height, 'height', { max: 0xFFFFFFFF });
  if (bytes.length !== width * height * channels) {
    throw new RangeError(`an image of ${width}x${height} pixels of ${channels} bytes holds ` +
      `${width * height * channels} bytes, not ${bytes.length}`);
  }
  return bytes;
}

/**
 * The inverse of `renderTiles`: the tile bytes of an image of one index
 * (0 to 15) a pixel, `width` and `height` multiples of the sprite's size
 * in pixels.
 */
export function tilesFromIndices(indices, width, height, options) {
  const bytes = imageArgument(indices, width, height, 1, 'indices');
  const { sprite } = romOptions(options, 'tilesFromIndices options', ['sprite']);
  const [spriteWidth, spriteHeight] = spriteArgument(sprite);
  return romCall((call) => {
    const out = call.libraryOutput();
    const error = call.error();
    const status = lib.kolvanelz_rom_tiles_from_indices(call.copyIn(bytes), width, height, spriteWidth, spriteHeight,
      out, error);
    if (status !== 0) throw romFail(status, error);
    return libraryBytesOut(out);
  });
}

/**
 * The index image of RGB (`channels` 3) or RGBA pixels (an ImageData's
 * data) through `palette` by exact colour (alpha 0: index 0); the first
 * pixel whose colour is not in it is refused with its x and y.
 */
export function indicesFromRgb(pixels, width, height, options) {
  const { channels = 4, palette } = romOptions(options, 'indicesFromRgb options', ['channels', 'palette']);
  if (channels !== 3 && channels !== 4) throw new RangeError(`channels must be 3 or 4, not ${describe(channels)}`);
  const bytes = imageArgument(pixels, width, height, channels, 'pixels');
  const colours = paletteArgument(palette);
  return romCall((call) => {
    const out = call.libraryOutput();
    const error = call.error();
    const status = lib.kolvanelz_rom_indices_from_rgb(call.copyIn(bytes), width, height, channels,
      call.copyIn(colours), out, error);
    if (status !== 0) throw romFail(status, error);
    return libraryBytesOut(out);
  });
}
