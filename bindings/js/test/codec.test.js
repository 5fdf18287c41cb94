// The WebAssembly build's packers and decoder: round trips, its bytes
// against the native library's, the inputs it takes, errors with codes.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, test } from 'node:test';

import * as kolvanelz from '../index.js';
import { kinds, noise } from './inputs.js';

const inputs = {
  empty: new Uint8Array(0),
  one_byte: Uint8Array.of(0x80),
  worked_example: new TextEncoder().encode('abcabcabcabc!'),
  one_byte_repeated_max: new Uint8Array(65535),
  odd_noise: noise(301, 7),
};
for (const [name, make] of Object.entries(kinds)) {
  for (const size of [300, 65535]) inputs[`${name}_${size}`] = make(size);
}

describe('round trips', () => {
  for (const [name, data] of Object.entries(inputs)) {
    test(name, () => {
      const exact = kolvanelz.compress(data);
      const optimal = kolvanelz.compressOptimal(data);
      for (const block of [exact, optimal]) {
        assert.equal(block.length % 2, 0);
        assert.ok([block.length, block.length - 1].includes(kolvanelz.compressedSize(block)));
        assert.deepEqual(kolvanelz.decompress(block), data);
      }
      assert.ok(optimal.length <= exact.length);
    });
  }
});

// The native library's bytes, from test/native_pack.c built against it
// (scripts/test-bindings.sh builds it and names it here).
const nativePack = process.env.KOLVANELZ_NATIVE_PACK;

test('the packers give the native library\'s bytes', { skip: !nativePack && 'KOLVANELZ_NATIVE_PACK not set' }, () => {
  const dir = mkdtempSync(join(tmpdir(), 'kolvanelz-js-'));
  try {
    const names = Object.keys(inputs);
    for (const name of names) writeFileSync(join(dir, name), inputs[name]);
    execFileSync(nativePack, names.map((name) => join(dir, name)));
    for (const name of names) {
      assert.deepEqual(kolvanelz.compress(inputs[name]),
        new Uint8Array(readFileSync(join(dir, `${name}.exact`))), name);
      assert.deepEqual(kolvanelz.compressOptimal(inputs[name]),
        new Uint8Array(readFileSync(join(dir, `${name}.optimal`))), name);
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('a block is read at an offset of any kind of bytes', () => {
  const payload = kinds.fewLetters(5000);
  const block = kolvanelz.compress(payload);
  const rom = new Uint8Array(1001 + block.length + 100).fill(0xff);
  rom.set(block, 1001);
  const views = {
    Uint8Array: rom,
    ArrayBuffer: rom.buffer,
    DataView: new DataView(rom.buffer),
    'Uint8Array at an offset': new Uint8Array(rom.buffer, 0),
    Buffer: Buffer.from(rom),
  };
  for (const [name, view] of Object.entries(views)) {
    assert.deepEqual(kolvanelz.decompress(view, 1001), payload, name);
    assert.equal(kolvanelz.compressedSize(view, 1001), kolvanelz.compressedSize(block), name);
  }
  // A view into the middle of a larger buffer reads only its own bytes.
  assert.deepEqual(kolvanelz.decompress(rom.subarray(1001)), payload);
  assert.deepEqual(kolvanelz.compress(new Uint8Array([0, ...payload]).subarray(1)), block);
});

test('the last token past the size is cut at the size unless kept', () => {
  // Unpacked size 3, one literal run of 5: the data is three bytes, as the C++
  // header and `kolvanelz unpack` give it; all five when asked for, as the
  // console tool writes them.
  const rom = Uint8Array.of(0xff, 0x00, 0x31, 0x03, 0x00, 0x04, 0x61, 0x62, 0x63, 0x64, 0x65, 0xff);
  assert.deepEqual(kolvanelz.decompress(rom, 1), new TextEncoder().encode('abc'));
  assert.deepEqual(kolvanelz.decompress(rom, 1, { keepOvershoot: true }), new TextEncoder().encode('abcde'));
  assert.equal(kolvanelz.compressedSize(rom, 1), 10);
});

test('the longest block an unpacked size allows is read whole', () => {
  // 99 literal runs of one byte (two bytes each), then a run of 128 that
  // crosses the size of 100: the most bytes a block of that size can span.
  const size = 100;
  const block = [0x00, 0x31, size, 0x00];
  for (let i = 0; i < size - 1; ++i) block.push(0x00, i);
  block.push(0x7f, ...new Array(128).fill(0xee));
  const rom = Uint8Array.from([0xff, ...block, ...new Array(300).fill(0x55)]);
  assert.equal(kolvanelz.compressedSize(rom, 1), block.length);
  assert.equal(kolvanelz.decompress(rom, 1, { keepOvershoot: true }).length, size - 1 + 128);
  assert.equal(kolvanelz.decompress(rom, 1).length, size);
});

const hex = (text) => Uint8Array.from(text.match(/../g), (pair) => parseInt(pair, 16));
const { errors } = kolvanelz;

describe('faults raise their codes', () => {
  const cases = [
    // [name, block, offset, code, whether compressedSize sees it too]
    ['truncated header', hex('003103'), 0, errors.TRUNCATED_HEADER, true],
    ['empty', new Uint8Array(0), 0, errors.TRUNCATED_HEADER, true],
    ['truncated body', hex('aa0031050004616263'), 2, errors.TRUNCATED_BODY, true],
    ['stored truncated', hex('00330a00616263'), 0, errors.TRUNCATED_BODY, true],
    // Measuring reads control bytes only, so a match's distance is no fault there.
    ['match before start', hex('0031100000618805'), 0, errors.MATCH_BEFORE_START, false],
    ['offset past the end', new Uint8Array(8), 9, errors.BAD_ARGUMENT, true],
    ['negative offset', new Uint8Array(8), -1, errors.BAD_ARGUMENT, true],
    ['fractional offset', new Uint8Array(8), 1.5, errors.BAD_ARGUMENT, true],
  ];
  for (const [name, block, offset, code, measured] of cases) {
    test(name, () => {
      const fault = { name: 'KolvanelzError', code };
      assert.throws(() => kolvanelz.decompress(block, offset), fault);
      if (measured) assert.throws(() => kolvanelz.compressedSize(block, offset), fault);
    });
  }

  test('messages: the library\'s texts, or what was wrong with an argument', () => {
    assert.throws(() => kolvanelz.decompress(hex('003103')), {
      message: 'the block ends inside its header',
    });
    assert.throws(() => kolvanelz.compressedSize(new Uint8Array(8), 9), {
      message: 'offset 9 lies outside the data\'s 8 bytes',
    });
    assert.ok(new kolvanelz.KolvanelzError(errors.TRUNCATED_BODY) instanceof Error);
  });

  test('more than a block holds', () => {
    for (const packer of [kolvanelz.compress, kolvanelz.compressOptimal]) {
      assert.equal(kolvanelz.decompress(packer(new Uint8Array(65535))).length, 65535);
      assert.throws(() => packer(new Uint8Array(65536)), {
        code: errors.BAD_ARGUMENT, message: 'the input has 65536 bytes; one block holds at most 65535',
      });
    }
  });

  test('what is not bytes', () => {
    for (const value of ['text', [0, 0x31, 0, 0], null, undefined]) {
      assert.throws(() => kolvanelz.compress(value), TypeError);
      assert.throws(() => kolvanelz.decompress(value), TypeError);
    }
  });
});
