// IPS and BPS patches: made from the base ROM to edited ones (a block put
// back in its space, one moved past the ROM's end, a ROM cut short) and
// applied back to exactly the edited ROM; BPS refusing another ROM unless
// told, a damaged patch, and what is no patch at all.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { crc32 } from 'node:zlib';

import * as kolvanelz from '../index.js';
import { makeRom, ROM_SIZE } from './edit_rom.js';
import { text } from './inputs.js';

const rom = makeRom();
const [first, second] = rom.blocks;
const edited = {
  'in its space': kolvanelz.insert(rom.bytes, first.offset, text(700, 31)),
  'moved past the end': kolvanelz.insert(rom.bytes, second.offset, text(5000, 32),
    { relocate: true, append: true, pointers: second.pointers }),
  'cut short': rom.bytes.slice(0, ROM_SIZE - 0x1000),
  unchanged: rom.bytes,
};

test('a patch applied to the base gives the edited ROM, in both formats', () => {
  for (const format of ['bps', 'ips']) {
    for (const [name, target] of Object.entries(edited)) {
      const patch = kolvanelz.makePatch(rom.bytes, target, { format });
      assert.equal(kolvanelz.patchFormat(patch), format, name);
      assert.deepEqual(kolvanelz.applyPatch(rom.bytes, patch), target, `${format}: ${name}`);
      assert.ok(patch.length < 16000, `${format}: ${name}: ${patch.length} bytes`);
    }
  }
});

test('a BPS patch carries zlib\'s CRC32s of both ROMs', { skip: typeof crc32 !== 'function' && 'no zlib.crc32 in this Node' },
  () => {
    const target = edited['in its space'];
    const patch = kolvanelz.makePatch(rom.bytes, target);
    const view = new DataView(patch.buffer, patch.byteOffset, patch.length);
    assert.deepEqual([view.getUint32(patch.length - 12, true), view.getUint32(patch.length - 8, true),
      view.getUint32(patch.length - 4, true)], [crc32(rom.bytes), crc32(target), crc32(patch.subarray(0, -4))]);
  });

test('a BPS patch is the default and checks the ROM it is applied to', () => {
  const target = edited['in its space'];
  const patch = kolvanelz.makePatch(rom.bytes, target);
  assert.equal(new TextDecoder().decode(patch.subarray(0, 4)), 'BPS1');
  const other = rom.bytes.slice();
  other[0x5000] ^= 1;
  assert.throws(() => kolvanelz.applyPatch(other, patch), (error) =>
    error.code === kolvanelz.romErrors.PATCH_SOURCE_CRC && error.message.includes('the patch was made for another ROM'));
  const forced = kolvanelz.applyPatch(other, patch, { ignoreCrc: true });
  assert.equal(forced[0x5000], other[0x5000]);
  const damaged = patch.slice();
  damaged[patch.length >> 1] ^= 0x40;
  for (const ignoreCrc of [false, true]) {
    assert.throws(() => kolvanelz.applyPatch(rom.bytes, damaged, { ignoreCrc }),
      (error) => error.code === kolvanelz.romErrors.PATCH_DAMAGED);
  }
});

test('what is no patch is refused', () => {
  const zip = new Uint8Array([0x50, 0x4b, 3, 4, 0, 0]);
  assert.equal(kolvanelz.patchFormat(zip), null);
  assert.throws(() => kolvanelz.applyPatch(rom.bytes, zip), (error) => error.code === kolvanelz.romErrors.PATCH_FORMAT);
  assert.throws(() => kolvanelz.makePatch(rom.bytes, rom.bytes, { format: 'ups' }),
    { name: 'TypeError', message: 'format must be "bps" or "ips", not "ups"' });
  assert.throws(() => kolvanelz.makePatch(rom.bytes, rom.bytes, { format: 'toString' }), TypeError);
});
