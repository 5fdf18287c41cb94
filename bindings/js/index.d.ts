// Type declarations of the kolvanelz package (index.js).

/**
 * Any bytes the functions accept: read, never kept or changed.
 *
 * Every function throws a TypeError for an argument of another type (an
 * offset or `minSize` that is no number, bytes that are no ArrayBuffer or
 * view), a `KolvanelzError` with code `BAD_ARGUMENT` for a number outside
 * what it takes (an offset outside the data, a `minSize` outside 0 to 65535),
 * and one with code `NO_MEMORY` for more bytes than the 32-bit WebAssembly
 * module can hold (4 GiB); no number is cut to 32 bits.
 */
export type Bytes = Uint8Array | ArrayBufferView | ArrayBuffer;

/** Error codes of the library, as `KolvanelzError.code` carries them. */
export declare const errors: Readonly<{
  TRUNCATED_HEADER: -1;
  TRUNCATED_BODY: -2;
  MATCH_BEFORE_START: -3;
  OUTPUT_TOO_SMALL: -4;
  NO_MEMORY: -5;
  BAD_ARGUMENT: -6;
}>;

/** The most bytes one block holds: 65535. */
export declare const MAX_UNPACKED_SIZE: 65535;
/** The smallest unpacked size `scan` reports unless told otherwise. */
export declare const SCAN_DEFAULT_MIN_SIZE: number;
/** The library's version, e.g. "1.1.0". */
export declare const version: string;

/** A library error: `code` is one of `errors`, the message the library's text for it. */
export declare class KolvanelzError extends Error {
  readonly code: number;
  constructor(code: number, message?: string);
}

/** A packed block that `scan` found: the fields of the scriptable tool's JSON. */
export interface Block {
  /** Offset of the block's header from the start of the ROM. */
  offset: number;
  /** "1": short window; "2": long window. */
  method: '1' | '2';
  /** The block's length, header included, without a pad byte. */
  packed: number;
  /** The unpacked size its header gives. */
  unpacked: number;
  /** Whether `compress` of the unpacked bytes gives this very block; null when not checked. */
  exact: boolean | null;
}

export interface ScanOptions {
  /** The smallest unpacked size reported (default 16). */
  minSize?: number;
  /** Whether to fill `exact` (default true; costs one pack per block). */
  checkExact?: boolean;
}

/** One packed block of `data` (at most 65535 bytes), exactly as the format's original packer writes it; even length. */
export declare function compress(data: Bytes): Uint8Array;
/** The smallest block the format can hold for `data` (at most 65535 bytes); even length. */
export declare function compressOptimal(data: Bytes): Uint8Array;
export interface DecompressOptions {
  /** Keep every byte the decoder writes, as the console tool does (default false: exactly the unpacked size). */
  keepOvershoot?: boolean;
}

/** The block at `offset` of `data` unpacked: exactly its header's unpacked size; never reads past its end. */
export declare function decompress(data: Bytes, offset?: number, options?: DecompressOptions): Uint8Array;
/** The length of the block at `offset` of `data`, header included, without a pad byte. */
export declare function compressedSize(data: Bytes, offset?: number): number;
/** Every credible block of methods "1" and "2" in `rom`, sorted by offset, none overlapping. */
export declare function scan(rom: Bytes, options?: ScanOptions): Block[];

// ---- The ROM-editing library --------------------------------------------------
// Its errors are KolvanelzError with `code` one of `romErrors` and the
// library's text (the command line's words); wrong arguments are TypeError
// (not an integer, not bytes) or RangeError (out of range, above 2 GiB).

/** Error codes of the ROM-editing functions, as `KolvanelzError.code` carries them. */
export declare const romErrors: Readonly<{
  NO_MEMORY: -1; ARGUMENT: -2;
  NO_BLOCK: -10; PAST_END: -11; NOT_A_BLOCK: -12; NOT_MEGA_DRIVE: -13; BAD_EDIT: -14; DOES_NOT_FIT: -15;
  NO_POINTER: -16; BAD_FREE_RANGE: -17; TOO_LARGE: -18; PACK: -19;
  PATCH_FORMAT: -50; PATCH_MALFORMED: -51; PATCH_IPS_LIMIT: -52; PATCH_SOURCE_CRC: -53; PATCH_SOURCE_SIZE: -54;
  PATCH_TARGET_CRC: -55; PATCH_DAMAGED: -56; PATCH_TOO_LARGE: -57;
  TILE_LAYOUT: -70; TILE_IMAGE_SIZE: -71; TILE_INDEX: -72; TILE_COLOUR: -73; PALETTE_SHORT: -74; TILE_TOO_LARGE: -75;
}>;
/** The shortest run `freeRanges` lists unless told otherwise: 256. */
export declare const FREE_DEFAULT_MIN_SIZE: 256;
/** The cartridge space the Mega Drive maps without a bank mapper: 4 MiB. */
export declare const MEGA_DRIVE_MAPPED_SIZE: 4194304;
/** The ROM-editing library's version, e.g. "1.1.0". */
export declare const romLibraryVersion: string;

/** Why `insertBlocks` refused one edit: in `KolvanelzError.refusals`. */
export interface Refusal {
  /** The edit's index in the array given. */
  index: number;
  offset: number;
  /** One of `romErrors`. */
  code: number;
  message: string;
}

/** A KolvanelzError of `insertBlocks` or `insert` carries every refused edit (merged into the class). */
export interface KolvanelzError {
  readonly refusals?: Refusal[];
}

/** The block `blockAt` found at an offset, with its tokens counted. */
export interface BlockInfo {
  offset: number;
  /** The method byte as a character: "1", "2", or "3" (stored; only with `trustOffset`). */
  method: string;
  /** Its length, header included, without a pad byte: its space as found. */
  packed: number;
  /** The unpacked size its header gives. */
  unpacked: number;
  /** The bytes its tokens make (above `unpacked` when the last token runs past it). */
  produced: number;
  /** A stored block, which `scan` never lists. */
  stored: boolean;
  literalRuns: number;
  literalBytes: number;
  matches: number;
  longestMatch: number;
  farthestDistance: number;
}

export interface BlockAtOptions {
  /** The offset as the user typed it: the error then says when it names a block read as decimal. */
  typed?: string;
  /** Take the header at the offset as a block without the scan's rules (it must still decode). */
  trustOffset?: boolean;
}

/** A run of one repeated byte: candidate free space. `end` is its last byte. */
export interface FreeRange {
  start: number;
  end: number;
  length: number;
  byte: number;
}

/** A place holding a block's offset as a 32-bit big-endian value, and what it seems to be. */
export interface Ref {
  at: number;
  context: 'absolute-long operand' | 'pointer table' | 'bare value';
}

/** The Mega Drive header's checksum and ROM addresses, and the checksum the data sums to. */
export interface MegaDriveHeader {
  /** At 0x18E. */
  storedChecksum: number;
  /** The 16-bit sum of the big-endian words from 0x200. */
  computedChecksum: number;
  /** At 0x1A0. */
  romStart: number;
  /** At 0x1A4: the offset of the ROM's last byte. */
  romEnd: number;
}

/** A free range given to `insert`: a `FreeRange` (or any {start, end}) or [start, end], `end` its last byte. */
export type FreeRangeArgument = { start: number; end: number } | readonly [number, number];

export interface PutOptions {
  /** The smallest block when the exact packer's does not fit (default false). */
  optimal?: boolean;
  /** The byte for the rest of a space and for old spaces (default 0). */
  fill?: number;
  /** Store the Mega Drive checksum (default true). */
  fixChecksum?: boolean;
  /** A block that does not fit moves into free space (default false). */
  relocate?: boolean;
  /** The free ranges it may move into; the old spaces of moved blocks join them. */
  free?: readonly FreeRangeArgument[];
  /** With `relocate`: a block no free range holds goes after the ROM's end (default false). */
  append?: boolean;
}

/** One block to put back: `data` packed where the block at `offset` is. */
export interface Edit {
  offset: number;
  data: Bytes;
  /** The bytes that belong to it (default: the packed length of the block found at `offset`). */
  space?: number | null;
  /** The places holding `offset` as a pointer, rewritten when the block moves (see `refs`). */
  pointers?: readonly number[];
  /** Take the header at `offset` as a block without the scan's rules (a stored block). */
  trustOffset?: boolean;
  /** The data's name in messages (default "the data"). */
  name?: string;
  /** The offset as the user typed it, for the decimal hint. */
  typed?: string;
}

export interface InsertOptions extends PutOptions {
  space?: number | null;
  pointers?: readonly number[];
  trustOffset?: boolean;
  typed?: string;
}

/** What became of one edit. */
export interface Placed {
  oldOffset: number;
  /** Where the block is now. */
  offset: number;
  /** Its space now (a moved block: its even length). */
  space: number;
  /** The new block's length, without a pad byte. */
  packed: number;
  /** "1", "2", or "3": stored, which `scan` never lists (see `notes`). */
  method: string;
  optimal: boolean;
  moved: boolean;
  changed: boolean;
}

/** A pointer rewritten to a moved block. */
export interface PointerChange {
  at: number;
  oldValue: number;
  newValue: number;
}

/** What `insertBlocks` did. */
export interface InsertResult {
  /** The edited ROM. */
  rom: Uint8Array;
  /** One for each edit, in the edits' order. */
  blocks: Placed[];
  pointers: PointerChange[];
  /** The free ranges given and the old spaces of moved blocks, less what the moved blocks took. */
  freeLeft: FreeRange[];
  megaDrive: boolean;
  checksumUpdated: boolean;
  /** The ROM grew and its end address at 0x1A4 was stored. */
  romEndUpdated: boolean;
  /** The ROM is now above 4 MiB: the console needs a bank mapper. */
  pastMappedSize: boolean;
  headerBefore: MegaDriveHeader | null;
  headerAfter: MegaDriveHeader | null;
  /** What a user should know, e.g. that a block comes out stored. */
  notes: string[];
}

/** A colour: [red, green, blue, alpha], each 0 to 255. */
export type Colour = [number, number, number, number];
/** A palette given: 16 colours of [r, g, b] or [r, g, b, a], or 64 RGBA bytes. */
export type PaletteArgument =
  | readonly (readonly [number, number, number] | readonly [number, number, number, number])[]
  | Bytes;
/** A sprite layout: [width, height] in tiles, 1 to 4 each way. */
export type Sprite = readonly [number, number];

export interface TileSheetOptions {
  /** Tiles (or sprites' tiles) to a row (default 16). */
  width?: number;
  /** Lay tiles out column by column within each sprite, as the console stores them. */
  sprite?: Sprite;
}

export interface RgbaSheetOptions extends TileSheetOptions {
  /** Default: the grey ramp. */
  palette?: PaletteArgument;
}

/** Tiles laid out as an image, rows top to bottom. */
export interface TileSheet {
  /** One index a pixel, or 4 bytes (RGBA, as an ImageData holds them). */
  pixels: Uint8Array;
  width: number;
  height: number;
  /** The bytes of index 0 that completed a last partial tile (0 to 31). */
  padding: number;
}

/** The block that starts at `offset`; KolvanelzError (romErrors.NO_BLOCK) naming the nearest blocks when none does. */
export declare function blockAt(rom: Bytes, offset: number, options?: BlockAtOptions): BlockInfo;
/** Every run of at least `minSize` (default 256) bytes of 0x00 or 0xFF, by offset. */
export declare function freeRanges(rom: Bytes, options?: { minSize?: number }): FreeRange[];
/** Every even place holding `offset` as a 32-bit big-endian value, with its context. */
export declare function refs(rom: Bytes, offset: number): Ref[];
/** Whether `rom` has a Mega Drive header ("SEGA" at 0x100, at least 0x200 bytes). */
export declare function isMegaDrive(rom: Bytes): boolean;
/** The Mega Drive header's fields and the checksum the data sums to. */
export declare function megaDriveHeader(rom: Bytes): MegaDriveHeader;
/** The checksum `rom`'s data sums to. */
export declare function megaDriveChecksum(rom: Bytes): number;
/** A copy of `rom` with the computed checksum (default) and, with `romEnd`, the ROM end address stored. */
export declare function fixMegaDriveHeader(rom: Bytes, options?: { checksum?: boolean; romEnd?: boolean }): Uint8Array;
/** A copy of `rom` with `data` packed and put where the block at `offset` is (moved with `relocate`). */
export declare function insert(rom: Bytes, offset: number, data: Bytes, options?: InsertOptions): Uint8Array;
/** Every edit put back into a copy of `rom` at once, all or none. */
export declare function insertBlocks(rom: Bytes, edits: readonly Edit[], options?: PutOptions): InsertResult;
/** The patch that turns `original` into `edited`: BPS by default, or IPS. */
export declare function makePatch(original: Bytes, edited: Bytes, options?: { format?: 'bps' | 'ips' }): Uint8Array;
/** The patch's format by its first bytes, or null for neither. */
export declare function patchFormat(patch: Bytes): 'bps' | 'ips' | null;
/** `rom` with the patch applied; a BPS patch for another ROM is refused unless `ignoreCrc`. */
export declare function applyPatch(rom: Bytes, patch: Bytes, options?: { ignoreCrc?: boolean }): Uint8Array;
/** The default palette: a grey ramp from index 0 black to 15 white. */
export declare function greyPalette(): Colour[];
/** The 16 colours of the console's colour words at `offset` of `data` (a ROM or colour RAM). */
export declare function paletteFromWords(data: Bytes, offset?: number): Colour[];
/** The tiles of `data` (32 bytes each) as an image of one index a pixel. */
export declare function renderTiles(data: Bytes, options?: TileSheetOptions): TileSheet;
/** The same sheet in RGBA pixels through a palette. */
export declare function renderTilesRgba(data: Bytes, options?: RgbaSheetOptions): TileSheet;
/** The tile bytes of an image of one index (0 to 15) a pixel. */
export declare function tilesFromIndices(indices: Bytes, width: number, height: number,
  options?: { sprite?: Sprite }): Uint8Array;
/** The index image of RGB or RGBA pixels through a palette, by exact colour. */
export declare function indicesFromRgb(pixels: Bytes, width: number, height: number,
  options?: { channels?: 3 | 4; palette?: PaletteArgument }): Uint8Array;
