// Arguments that are not what the functions take: numbers of another type,
// numbers beyond what the 32-bit module holds, and inputs whose addresses in
// the module lie past 2 GiB. Each gets the package's own error, never a
// number cut to 32 bits nor an engine's RangeError from inside.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import * as kolvanelz from '../index.js';

const { errors } = kolvanelz;
const block = kolvanelz.compress(new TextEncoder().encode('abcabcabcabc!'));

describe('numbers of another type are a TypeError', () => {
  const cases = [
    // [name, call, what the message names]
    ['offset as a string', () => kolvanelz.decompress(block, '0'), 'offset must be a number, not string'],
    ['offset as a BigInt', () => kolvanelz.compressedSize(block, 0n), 'offset must be a number, not bigint'],
    ['offset as null', () => kolvanelz.decompress(block, null), 'offset must be a number, not object'],
    ['minSize as a string', () => kolvanelz.scan(block, { minSize: '16' }), 'minSize must be a number, not string'],
  ];
  for (const [name, call, message] of cases) {
    test(name, () => assert.throws(call, { name: 'TypeError', message }));
  }
});

describe('numbers out of range are the library\'s BAD_ARGUMENT', () => {
  const cases = [
    ['minSize past 32 bits', { minSize: 2 ** 32 + 16 }, 'minSize 4294967312 lies outside 0 to 65535'],
    ['minSize past a block', { minSize: 65536 }, 'minSize 65536 lies outside 0 to 65535'],
    ['negative minSize', { minSize: -1 }, 'minSize -1 lies outside 0 to 65535'],
  ];
  for (const [name, options, message] of cases) {
    test(name, () => assert.throws(() => kolvanelz.scan(block, options), { code: errors.BAD_ARGUMENT, message }));
  }
  test('an offset past 4 GiB is outside, not cut to 32 bits', () => {
    assert.throws(() => kolvanelz.decompress(block, 2 ** 32), {
      code: errors.BAD_ARGUMENT,
      message: `offset 4294967296 lies outside the data's ${block.length} bytes`,
    });
  });
});

test('more bytes than the module can hold are refused before any copy', () => {
  // Claims 4 GiB and more, as a real array of that size would.
  class HugeBytes extends Uint8Array {
    get length() {
      return 2 ** 32 + 16;
    }
  }
  assert.throws(() => kolvanelz.scan(new HugeBytes(16)), {
    code: errors.NO_MEMORY,
    message: '4294967312 bytes are more than the WebAssembly module\'s memory (4 GiB) can hold',
  });
});

// 2047 MiB put the module's buffers past 2 GiB, where its addresses read as
// signed numbers turn negative (needs about 5 GiB of memory).
test('a ROM whose copy lies past 2 GiB in the module', { skip: process.env.KOLVANELZ_LONG_TESTS !== '1' }, () => {
  const rom = new Uint8Array(2047 * 2 ** 20);
  rom.set(block, rom.length - 4096);
  const found = kolvanelz.scan(rom, { minSize: 1 });
  assert.deepEqual(found.map((b) => b.offset), [rom.length - 4096]);
});
