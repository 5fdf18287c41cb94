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
