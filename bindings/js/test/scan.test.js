// scan() on a synthetic ROM: blocks planted at known even and odd offsets
// among random filler are found with the fields of the tool's JSON.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import * as kolvanelz from '../index.js';
import { fewLetters, noise, text, tiles } from './inputs.js';

const romSize = 0x20000;
// [offset, unpacked bytes, packer]
const planted = [
  [0x400, text(2000, 11), kolvanelz.compress],
  [0x1401, tiles(4096, 12), kolvanelz.compress],
  [0x3000, fewLetters(700, 13), kolvanelz.compress],
  [0x4c03, text(40000, 14), kolvanelz.compress],
  [0x1a001, text(3000, 15), kolvanelz.compressOptimal],
];

function syntheticRom(blocks) {
  const rom = noise(romSize, 10);
  for (const [offset, data, packer] of blocks) rom.set(packer(data), offset);
  return rom;
}

test('every planted block is found with its fields', () => {
  const found = kolvanelz.scan(syntheticRom(planted));
  for (const [offset, data, packer] of planted) {
    const block = packer(data);
    const exact = packer === kolvanelz.compress;
    assert.deepEqual(found.find((b) => b.offset === offset), {
      offset, method: String.fromCharCode(block[1]), packed: kolvanelz.compressedSize(block),
      unpacked: data.length, exact,
    }, `block at ${offset.toString(16)}`);
  }
  for (let i = 1; i < found.length; ++i) assert.ok(found[i - 1].offset + found[i - 1].packed <= found[i].offset);
});

test('options: the minimum size, and exact left unchecked', () => {
  const small = new TextEncoder().encode('abcabcabcabc'); // method "1", below the default minimum
  const rom = syntheticRom([[0x801, small, kolvanelz.compress]]);
  assert.ok(!kolvanelz.scan(rom).some((b) => b.offset === 0x801));
  const found = kolvanelz.scan(rom, { minSize: small.length, checkExact: false }).find((b) => b.offset === 0x801);
  assert.equal(found?.exact, null);
});
