// Blocks at an offset, free space, pointers, the Mega Drive header and
// putting blocks back, on the synthetic Mega Drive ROM of edit_rom.js:
// every refusal, an edit within the space, rounds that never shrink a space,
// a stored block's note, and a grown block moved through a free range and
// past the ROM's end with its pointers rewritten.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as kolvanelz from '../index.js';
import {
  BARE_VALUE_AT, be32, changedRanges, checksum, CODE_AT, FREE_00, FREE_FF, makeRom, ODD_VALUE_AT, ROM_SIZE, STORED,
  TABLE_AT, textOnlyOptimalFits, unpackedAt, within,
} from './edit_rom.js';
import { noise, text } from './inputs.js';

const rom = makeRom();
const [first, second, third] = rom.blocks;
const CHECKSUM_BYTES = [0x18e, 0x18f];
const hex = (value) => `0x${value.toString(16).toUpperCase()}`;

const refusal = (code, message) => (error) => {
  assert.ok(error instanceof kolvanelz.KolvanelzError, `${error}`);
  assert.equal(error.code, code);
  if (message !== undefined) assert.equal(error.message, message);
  return true;
};

test('blockAt gives each planted block', () => {
  for (const block of rom.blocks.slice(0, STORED)) {
    const info = kolvanelz.blockAt(rom.bytes, block.offset);
    assert.deepEqual([info.offset, info.method, info.packed, info.unpacked, info.stored],
      [block.offset, '1', block.packed, block.unpacked.length, false]);
    assert.ok(info.literalRuns > 0 && info.matches > 0);
  }
  const stored = kolvanelz.blockAt(rom.bytes, rom.blocks[STORED].offset, { trustOffset: true });
  assert.deepEqual([stored.method, stored.stored], ['3', true]);
});

test('a wrong offset is refused with the nearest blocks, by blockAt and insert alike', () => {
  const last = rom.blocks[3].offset;
  const cases = [
    [first.offset + 1, undefined, kolvanelz.romErrors.NO_BLOCK,
      `no block starts at ${hex(first.offset + 1)}; the nearest are at ${hex(first.offset)} and ${hex(second.offset)}`],
    [rom.sentinelAt, undefined, kolvanelz.romErrors.NO_BLOCK,
      `no block starts at ${hex(rom.sentinelAt)}; the nearest are at ${hex(third.offset)} and ${hex(last)}`],
    [0x8192, '8192', kolvanelz.romErrors.NO_BLOCK,
      `no block starts at 0x8192; the nearest is at ${hex(last)}, and none follows ` +
      '(offsets are hexadecimal; 8192 read as decimal is 0x2000, where a block starts)'],
    [rom.blocks[STORED].offset, undefined, kolvanelz.romErrors.NO_BLOCK, undefined],
    [ROM_SIZE, undefined, kolvanelz.romErrors.PAST_END, undefined],
  ];
  for (const [offset, typed, code, message] of cases) {
    let words;
    assert.throws(() => kolvanelz.blockAt(rom.bytes, offset, { typed }), (error) => {
      words = error.message;
      return refusal(code, message)(error);
    });
    assert.throws(() => kolvanelz.insert(rom.bytes, offset, text(10), { typed }), refusal(code, words));
  }
  assert.throws(() => kolvanelz.blockAt(rom.bytes, ROM_SIZE - 2, { trustOffset: true }),
    refusal(kolvanelz.romErrors.NOT_A_BLOCK));
});

test('free ranges, and refs that tell operands and tables from a bare value', () => {
  assert.deepEqual(kolvanelz.freeRanges(rom.bytes), [
    { start: FREE_FF[0], end: FREE_FF[1], length: FREE_FF[1] - FREE_FF[0] + 1, byte: 0xff },
    { start: FREE_00[0], end: FREE_00[1], length: FREE_00[1] - FREE_00[0] + 1, byte: 0x00 },
  ]);
  assert.deepEqual(kolvanelz.freeRanges(rom.bytes, { minSize: 0x401 }).map((r) => r.start), [FREE_FF[0]]);
  assert.deepEqual(kolvanelz.refs(rom.bytes, first.offset), [
    { at: CODE_AT + 2, context: 'absolute-long operand' },
    { at: TABLE_AT, context: 'pointer table' },
    { at: BARE_VALUE_AT, context: 'bare value' },
  ]);
});

test('the Mega Drive header is read and fixed', () => {
  assert.deepEqual(kolvanelz.megaDriveHeader(rom.bytes), {
    storedChecksum: checksum(rom.bytes), computedChecksum: checksum(rom.bytes), romStart: 0, romEnd: ROM_SIZE - 1,
  });
  const broken = rom.bytes.slice();
  broken[0x300] ^= 0xff;
  assert.equal(kolvanelz.megaDriveChecksum(broken), checksum(broken));
  const fixed = kolvanelz.fixMegaDriveHeader(broken);
  assert.equal(kolvanelz.megaDriveHeader(fixed).storedChecksum, checksum(broken));
  assert.ok(within(changedRanges(broken, fixed), [CHECKSUM_BYTES]));
  const grown = new Uint8Array([...fixed, 0xff, 0xff]);
  assert.equal(kolvanelz.megaDriveHeader(kolvanelz.fixMegaDriveHeader(grown, { romEnd: true })).romEnd, grown.length - 1);
  assert.equal(kolvanelz.isMegaDrive(new Uint8Array(0x400)), false);
  assert.throws(() => kolvanelz.megaDriveHeader(new Uint8Array(0x400)), refusal(kolvanelz.romErrors.NOT_MEGA_DRIVE));
});

test('an edit that fits changes its space and the checksum alone', () => {
  for (const fill of [0x00, 0xff]) {
    const data = text(500, 3);
    const out = kolvanelz.insert(rom.bytes, second.offset, data, { fill });
    const length = kolvanelz.compressedSize(out, second.offset);
    assert.deepEqual(unpackedAt(out, second.offset), data);
    assert.ok(out.subarray(second.offset + length, second.offset + second.packed).every((b) => b === fill));
    assert.ok(within(changedRanges(rom.bytes, out), [[second.offset, second.offset + second.packed - 1], CHECKSUM_BYTES]));
    assert.equal(kolvanelz.megaDriveHeader(out).storedChecksum, checksum(out));
    const kept = kolvanelz.insert(rom.bytes, second.offset, data, { fill, fixChecksum: false });
    assert.deepEqual(kept.subarray(0x18e, 0x190), rom.bytes.subarray(0x18e, 0x190));
  }
});

test('a block that does not fit is refused unless optimal holds it', () => {
  const data = textOnlyOptimalFits(first.packed);
  const exact = kolvanelz.compressedSize(kolvanelz.compress(data));
  assert.throws(() => kolvanelz.insert(rom.bytes, first.offset, data), (error) =>
    refusal(kolvanelz.romErrors.DOES_NOT_FIT)(error) &&
    error.message.includes(`the data packs to ${exact} bytes; the block's space holds ${first.packed}`));
  const [placed] = kolvanelz.insertBlocks(rom.bytes, [{ offset: first.offset, data }], { optimal: true }).blocks;
  assert.deepEqual([placed.optimal, placed.moved, placed.offset], [true, false, first.offset]);
});

test('rounds never shrink a space that is given', () => {
  const firstRound = kolvanelz.insert(rom.bytes, first.offset, text(300, 9));
  assert.throws(() => kolvanelz.insert(firstRound, first.offset, first.unpacked),
    refusal(kolvanelz.romErrors.DOES_NOT_FIT));
  assert.deepEqual(kolvanelz.insert(firstRound, first.offset, first.unpacked, { space: first.packed }), rom.bytes);
});

test('a block that comes out stored says so, and is put back when trusted', () => {
  const data = noise(40, 5);
  const result = kolvanelz.insertBlocks(rom.bytes, [{ offset: third.offset, data }]);
  assert.equal(result.blocks[0].method, '3');
  assert.deepEqual(result.notes, [`offset ${hex(third.offset)}: the data: comes out as a stored block (method '3'), ` +
    'which scan does not list; give trustOffset: true to reach it again']);
  assert.deepEqual(kolvanelz.insert(rom.bytes, third.offset, data), result.rom);
  assert.ok(!kolvanelz.scan(result.rom).some((block) => block.offset === third.offset));
  const again = kolvanelz.insert(result.rom, third.offset, third.unpacked, { trustOffset: true, space: third.packed });
  assert.deepEqual(again, rom.bytes);
});

test('a grown block moves into a free range with its pointers', () => {
  const data = text(3000, 21);
  const result = kolvanelz.insertBlocks(rom.bytes, [{ offset: first.offset, data, pointers: first.pointers }],
    { relocate: true, free: [FREE_FF], fill: 0xff });
  const [placed] = result.blocks;
  assert.deepEqual([placed.oldOffset, placed.offset, placed.moved], [first.offset, FREE_FF[0], true]);
  const out = result.rom;
  assert.deepEqual(unpackedAt(out, FREE_FF[0]), data);
  assert.deepEqual(first.pointers.map((at) => be32(out, at)), first.pointers.map(() => FREE_FF[0]));
  assert.deepEqual(result.pointers, first.pointers.map((at) => ({ at, oldValue: first.offset, newValue: FREE_FF[0] })));
  assert.deepEqual([be32(out, BARE_VALUE_AT), be32(out, ODD_VALUE_AT)], [first.offset, first.offset]);
  assert.ok(out.subarray(first.offset, first.offset + first.packed).every((b) => b === 0xff));
  assert.ok(within(changedRanges(rom.bytes, out), [[first.offset, first.offset + first.packed - 1],
    [FREE_FF[0], FREE_FF[0] + placed.space - 1], CHECKSUM_BYTES, ...first.pointers.map((at) => [at, at + 3])]));
  assert.ok(result.freeLeft.some((r) => r.start === first.offset && r.end === first.offset + first.packed - 1));
  assert.equal(result.headerAfter.storedChecksum, checksum(out));
});

test('a grown block is appended past the ROM end, the end address stored', () => {
  const data = text(4000, 22);
  const result = kolvanelz.insertBlocks(rom.bytes, [{ offset: second.offset, data, pointers: second.pointers }],
    { relocate: true, append: true });
  const [placed] = result.blocks;
  assert.equal(placed.offset, ROM_SIZE);
  assert.deepEqual(unpackedAt(result.rom, ROM_SIZE), data);
  assert.deepEqual(second.pointers.map((at) => be32(result.rom, at)), second.pointers.map(() => ROM_SIZE));
  assert.deepEqual([result.romEndUpdated, result.pastMappedSize], [true, false]);
  assert.equal(kolvanelz.megaDriveHeader(result.rom).romEnd, result.rom.length - 1);
});

test('a move without pointers is refused with every refused edit listed', () => {
  assert.throws(() => kolvanelz.insert(rom.bytes, first.offset, text(3000, 21), { relocate: true, free: [FREE_FF] }),
    (error) => {
      const message = `offset ${hex(first.offset)}: the block would move to ${hex(FREE_FF[0])}, but no pointer to it ` +
        'was given: kolvanelz refs lists the candidates';
      refusal(kolvanelz.romErrors.NO_POINTER, message)(error);
      assert.deepEqual(error.refusals, [{ index: 0, offset: first.offset, code: kolvanelz.romErrors.NO_POINTER, message }]);
      return true;
    });
});

test('edits that contradict each other or the ROM are refused', () => {
  const data = text(200, 4);
  const cases = [
    [[{ offset: first.offset, data }, { offset: first.offset, data }], undefined, kolvanelz.romErrors.BAD_EDIT],
    [[{ offset: first.offset, data, space: first.packed + 1 }, { offset: second.offset, data }], undefined,
      kolvanelz.romErrors.BAD_EDIT],
    [[{ offset: first.offset, data, pointers: [CODE_AT] }], undefined, kolvanelz.romErrors.BAD_EDIT],
    [[{ offset: first.offset, data }], [[CODE_AT, CODE_AT + 0x1ff]], kolvanelz.romErrors.BAD_FREE_RANGE],
    [[{ offset: first.offset, data: new Uint8Array(65536) }], undefined, kolvanelz.romErrors.TOO_LARGE],
  ];
  for (const [edits, free, code] of cases) {
    assert.throws(() => kolvanelz.insertBlocks(rom.bytes, edits, { relocate: true, free }), refusal(code));
  }
});

test('arguments are checked with the package\'s own TypeError and RangeError', () => {
  const at = first.offset;
  const cases = [
    [() => kolvanelz.blockAt(rom.bytes, 1.5), TypeError, 'offset must be an integer, not 1.5'],
    [() => kolvanelz.blockAt(rom.bytes, '2000'), TypeError, 'offset must be a number, not string'],
    [() => kolvanelz.blockAt(rom.bytes, -1), RangeError, 'offset -1 is out of range: 0 to 2147483647'],
    [() => kolvanelz.blockAt(rom.bytes, 2 ** 31), RangeError,
      'offset 2147483648 is above 2 GiB, the most this package takes'],
    [() => kolvanelz.insert(rom.bytes, at, text(5), { fill: 256 }), RangeError, 'fill 256 is out of range: 0 to 255'],
    [() => kolvanelz.insert(rom.bytes, at, text(5), { space: 0 }), RangeError, 'space 0 is out of range: 1 to 2147483647'],
    [() => kolvanelz.insertBlocks(rom.bytes, [{ offset: at, data: text(5), pointers: [0.5] }]), TypeError,
      'edits[0].pointers[0] must be an integer, not 0.5'],
    [() => kolvanelz.insert(rom.bytes, at, text(5), { free: [[1]] }), TypeError,
      'free[0] end must be a number, not undefined'],
    [() => kolvanelz.insert(rom.bytes, at, text(5), { relocate: 1 }), TypeError, 'relocate must be true or false, not 1'],
    [() => kolvanelz.insert(rom.bytes, at, 'text'), TypeError, undefined],
    [() => kolvanelz.freeRanges(rom.bytes, { minSize: 0 }), RangeError, 'minSize 0 is out of range: 1 to 2147483647'],
    [() => kolvanelz.insertBlocks(rom.bytes, {}), TypeError, 'edits must be an array of edits'],
    [() => kolvanelz.insert(rom.bytes, at, text(5), { relocte: true }), TypeError, 'insert options: unknown "relocte" ' +
      '(known: space, pointers, trustOffset, typed, optimal, fill, fixChecksum, relocate, free, append)'],
    [() => kolvanelz.insertBlocks(rom.bytes, [{ offset: at, data: text(5), pointer: [4] }]), TypeError, undefined],
  ];
  for (const [call, type, message] of cases) {
    assert.throws(call, (error) => error instanceof type && (message === undefined || error.message === message),
      message);
  }
});

test('the ROM given is never written', () => {
  const given = rom.bytes.slice();
  kolvanelz.insert(given, first.offset, text(3000, 21), { relocate: true, append: true, pointers: first.pointers });
  kolvanelz.fixMegaDriveHeader(given, { romEnd: true });
  assert.deepEqual(given, rom.bytes);
});
