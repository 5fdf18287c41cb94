// The same steps through the package and through the command-line tool
// (KOLVANELZ_TOOL) give the same bytes: insert within the space, with
// --optimal, moved through --free and through --append with its pointers,
// the patches and their application, refs and free; a refusal has the same
// words and writes nothing.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import * as kolvanelz from '../index.js';
import { FREE_FF, makeRom, textOnlyOptimalFits } from './edit_rom.js';
import { noise, text } from './inputs.js';

const tool = process.env.KOLVANELZ_TOOL;
const skip = !tool && 'KOLVANELZ_TOOL (the scriptable tool) not set';
const rom = makeRom();
const dir = mkdtempSync(join(tmpdir(), 'kolvanelz-js-tool-'));
after(() => rmSync(dir, { recursive: true, force: true }));
const base = join(dir, 'base.bin');
writeFileSync(base, rom.bytes);

const hex = (value) => value.toString(16).toUpperCase();
const run = (...args) => execFileSync(tool, args.map(String), { stdio: ['ignore', 'pipe', 'pipe'] });
const read = (path) => new Uint8Array(readFileSync(path));
const pointerFlags = (block) => block.pointers.flatMap((at) => ['--pointer', hex(at)]);

test('insert gives the tool\'s bytes', { skip }, () => {
  const [first, second] = rom.blocks;
  const cases = {
    'in its space': [first, text(600, 41), {}, []],
    optimal: [first, textOnlyOptimalFits(first.packed), { optimal: true, fill: 0xff }, ['--optimal', '--fill', 'FF']],
    'moved into a free range': [first, text(3000, 43), { relocate: true, free: [FREE_FF], pointers: first.pointers },
      ['--relocate', '--free', `${hex(FREE_FF[0])}-${hex(FREE_FF[1])}`, ...pointerFlags(first)]],
    'moved past the end': [second, text(5000, 44), { relocate: true, append: true, pointers: second.pointers },
      ['--relocate', '--append', ...pointerFlags(second)]],
    stored: [first, noise(30, 45), {}, []],
  };
  for (const [name, [block, data, options, flags]] of Object.entries(cases)) {
    writeFileSync(join(dir, 'new.bin'), data);
    const out = join(dir, 'out.bin');
    run('insert', base, hex(block.offset), join(dir, 'new.bin'), '-o', out, '-f', ...flags);
    assert.deepEqual(read(out), kolvanelz.insert(rom.bytes, block.offset, data, options), name);
  }
});

test('a refusal has the tool\'s words and writes nothing', { skip }, () => {
  writeFileSync(join(dir, 'new.bin'), text(20, 1));
  for (const [offset, typed] of [[rom.blocks[0].offset + 1, undefined], [0x8192, '8192']]) {
    let words;
    assert.throws(() => kolvanelz.insert(rom.bytes, offset, text(20, 1), { typed }), (error) => {
      words = error.message;
      return true;
    });
    const out = join(dir, 'refused.bin');
    const done = spawnSync(tool, ['insert', base, typed ?? hex(offset), join(dir, 'new.bin'), '-o', out],
      { encoding: 'utf8' });
    assert.equal(done.status, 1);
    assert.equal(done.stderr, `kolvanelz: ${base}: ${words}\n`);
    assert.ok(!existsSync(out));
  }
});

test('patches are the tool\'s bytes and apply alike', { skip }, () => {
  const block = rom.blocks[1];
  const edited = kolvanelz.insert(rom.bytes, block.offset, text(5000, 46),
    { relocate: true, append: true, pointers: block.pointers });
  writeFileSync(join(dir, 'edited.bin'), edited);
  for (const format of ['bps', 'ips']) {
    const patch = join(dir, `game.${format}`);
    run('patch', base, join(dir, 'edited.bin'), '-o', patch, '-f');
    assert.deepEqual(read(patch), kolvanelz.makePatch(rom.bytes, edited, { format }), format);
    run('apply', base, patch, '-o', join(dir, 'applied.bin'), '-f');
    assert.deepEqual(read(join(dir, 'applied.bin')), kolvanelz.applyPatch(rom.bytes, read(patch)));
  }
});

test('refs and free are the tool\'s lists', { skip }, () => {
  for (const block of rom.blocks) {
    assert.deepEqual(JSON.parse(run('refs', base, hex(block.offset), '--json')), kolvanelz.refs(rom.bytes, block.offset));
  }
  assert.deepEqual(JSON.parse(run('free', base, '--json')), kolvanelz.freeRanges(rom.bytes));
});
