// A small synthetic Mega Drive ROM for the editing tests, laid out so that
// each rule of putting blocks back has something to bite on:
//   0x000    vectors; 0x100 the header ("SEGA", checksum, ROM end address)
//   0x200    code: for each block a LEA abs.L,A0 and a JSR abs.L
//   0x1000   a table of pointers, one for each block
//   0x1400   block 0's offset as a bare value, and at 0x1501 at an odd place
//   0x2000   the blocks back to back: 0 and 1, 2 followed by a byte 0xA5
//            that is not its own, 3 right after that byte, 4 a stored block
//   0x10000  0xFF up to 0x17FFF, then 0x00 up to 0x183FF: free space
//   elsewhere NOP words (0x4E71), which the scan never takes for a block
import * as kolvanelz from '../index.js';
import { text } from './inputs.js';

export const ROM_SIZE = 0x20000;
export const CODE_AT = 0x200;
export const TABLE_AT = 0x1000;
export const BARE_VALUE_AT = 0x1400;
export const ODD_VALUE_AT = 0x1501;
export const FREE_FF = [0x10000, 0x17fff];
export const FREE_00 = [0x18000, 0x183ff];
export const STORED = 4;
const STORED_TEXT = new TextEncoder().encode('A stored block: the packer found nothing to gain here.');

export const be32 = (rom, at) => new DataView(rom.buffer, rom.byteOffset).getUint32(at);

/** The 16-bit sum of the big-endian words from 0x200, written here once more to check the library against it. */
export function checksum(rom) {
  let sum = 0;
  for (let at = 0x200; at < rom.length; at += 2) sum += (rom[at] << 8) | (at + 1 < rom.length ? rom[at + 1] : 0);
  return sum & 0xffff;
}

export function makeRom() {
  const rom = new Uint8Array(ROM_SIZE);
  const view = new DataView(rom.buffer);
  for (let at = 0; at < ROM_SIZE; at += 2) view.setUint16(at, 0x4e71);
  view.setUint32(0, 0x00fffe00);
  for (let i = 1; i < 64; ++i) view.setUint32(4 * i, CODE_AT);
  rom.fill(0x20, 0x100, 0x200);
  rom.set(new TextEncoder().encode('SEGA MEGA DRIVE (C)KOLV 2026.DEC'), 0x100);
  rom.set(new TextEncoder().encode('EDITING TEST ROM'), 0x120);
  [0, ROM_SIZE - 1, 0x00ff0000, 0x00ffffff].forEach((value, i) => view.setUint32(0x1a0 + 4 * i, value));

  const blocks = [];
  let at = 0x2000;
  let sentinelAt = 0;
  [[1000, 11], [800, 23], [600, 37], [700, 41]].forEach(([length, salt], i) => {
    const data = text(length, salt);
    const block = kolvanelz.compress(data);
    const packed = kolvanelz.compressedSize(block);
    if (i === 3) {
      sentinelAt = at;
      rom[at++] = 0xa5;
    }
    rom.set(block.subarray(0, packed), at);
    blocks.push({ offset: at, packed, unpacked: data, pointers: [] });
    at += packed;
  });
  at += at & 1;
  rom.set([0, 0x33, STORED_TEXT.length, 0, ...STORED_TEXT], at);
  blocks.push({ offset: at, packed: STORED_TEXT.length + 4, unpacked: STORED_TEXT, pointers: [] });

  let code = CODE_AT;
  for (const block of blocks) {
    view.setUint16(code, 0x41f9); // lea block,a0
    view.setUint32(code + 2, block.offset);
    view.setUint16(code + 6, 0x4eb9); // jsr $600
    view.setUint32(code + 8, 0x600);
    block.pointers.push(code + 2);
    code += 12;
  }
  view.setUint16(code, 0x4e75); // rts
  blocks.forEach((block, i) => {
    view.setUint32(TABLE_AT + 4 * i, block.offset);
    block.pointers.push(TABLE_AT + 4 * i);
  });
  view.setUint32(BARE_VALUE_AT, blocks[0].offset);
  view.setUint32(ODD_VALUE_AT, blocks[0].offset);
  rom.fill(0xff, FREE_FF[0], FREE_FF[1] + 1);
  rom.fill(0x00, FREE_00[0], FREE_00[1] + 1);
  view.setUint16(0x18e, checksum(rom));
  return { bytes: rom, blocks, sentinelAt };
}

/** The [start, end] runs of bytes that differ (bytes past the shorter one's end count). */
export function changedRanges(before, after) {
  const runs = [];
  let start = null;
  const length = Math.max(before.length, after.length);
  for (let at = 0; at < length; ++at) {
    const differs = at >= before.length || at >= after.length || before[at] !== after[at];
    if (differs && start === null) start = at;
    if (!differs && start !== null) {
      runs.push([start, at - 1]);
      start = null;
    }
  }
  if (start !== null) runs.push([start, length - 1]);
  return runs;
}

/** Whether every changed run lies inside one allowed [start, end] range. */
export const within = (runs, allowed) => runs.every(([s, e]) => allowed.some(([a, b]) => a <= s && e <= b));

/** The unpacked bytes of the block at offset (a stored one too). */
export function unpackedAt(rom, offset) {
  const size = kolvanelz.blockAt(rom, offset, { trustOffset: true }).unpacked;
  return kolvanelz.decompress(rom, offset).subarray(0, size);
}

/** A text whose exact block is longer than `space` but whose smallest block fits it. */
export function textOnlyOptimalFits(space, length = 1000) {
  for (let salt = 100; salt < 1000; ++salt) {
    const data = text(length, salt);
    if (kolvanelz.compressedSize(kolvanelz.compress(data)) > space &&
        kolvanelz.compressedSize(kolvanelz.compressOptimal(data)) <= space) return data;
  }
  throw new Error(`no text of ${length} bytes needs the optimal packer to fit ${space} bytes`);
}
