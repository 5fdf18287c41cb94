// The example page in headless Chromium: pick a ROM with blocks planted at
// known offsets, see them listed, unpack one to a download, pack a file to a
// download, and keep a screenshot of the list (KOLVANELZ_SCREENSHOT names the
// PNG; default: page.png in a temporary folder, printed).
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { compress, compressOptimal } from '../../../bindings/js/index.js';
import { fewLetters, noise, text, tiles } from '../../../bindings/js/test/inputs.js';
import { serve } from '../serve.mjs';
import { launch } from './chromium.mjs';

const repo = join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const sampleText = new Uint8Array(readFileSync(join(repo, 'samples', 'sample_text.txt')));
// [offset, unpacked bytes, packer]: what the ROM holds where.
const planted = [
  [0x1000, sampleText, compress],
  [0x2401, tiles(6000, 21), compress],
  [0x5000, text(12000, 22), compressOptimal],
  [0x9003, fewLetters(900, 23), compress],
  [0x10000, tiles(30000, 24), compress],
];

let work, server, browser, page;

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'kolvanelz-page-'));
  const rom = noise(0x40000, 20);
  for (const [offset, data, packer] of planted) rom.set(packer(data), offset);
  writeFileSync(join(work, 'game.bin'), rom);
  writeFileSync(join(work, 'notes.txt'), text(5000, 25));
  mkdirSync(join(work, 'downloads'));
  server = await serve(0);
  browser = await launch();
  await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: join(work, 'downloads') });
  page = await browser.newPage();
  await page.send('Page.navigate', { url: `http://127.0.0.1:${server.address().port}/examples/web/` });
  await page.waitFor("document.readyState === 'complete' && !document.getElementById('rom-file').disabled");
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(work, { recursive: true, force: true });
});

// The bytes of a finished download (Chromium renames it from .crdownload when done).
async function downloaded(name) {
  const path = join(work, 'downloads', name);
  for (let i = 0; i < 200 && !existsSync(path); ++i) await new Promise((resolve) => setTimeout(resolve, 100));
  return new Uint8Array(readFileSync(path));
}

test('a picked ROM lists its blocks; one unpacks to a download', { timeout: 60000 }, async () => {
  await page.setFiles('#rom-file', [join(work, 'game.bin')]);
  await page.waitFor("/blocks in/.test(document.getElementById('rom-status').textContent)");
  const rows = await page.evaluate(`[...document.querySelectorAll('#blocks tbody tr')]
    .map((row) => [...row.cells].slice(0, 5).map((cell) => cell.textContent))`);
  for (const [offset, data, packer] of planted) {
    const hex = `0x${offset.toString(16).toUpperCase().padStart(4, '0')}`;
    const row = rows.find((cells) => cells[0] === hex);
    assert.ok(row, `no row for the block at ${hex}: ${JSON.stringify(rows)}`);
    assert.deepEqual(row.slice(3), [String(data.length), packer === compress ? 'yes' : 'no'], hex);
  }
  const path = process.env.KOLVANELZ_SCREENSHOT ?? join(work, 'page.png');
  const { data } = await page.send('Page.captureScreenshot', { format: 'png', captureBeyondViewport: true });
  writeFileSync(path, Buffer.from(data, 'base64'));
  console.log(`screenshot: ${path}`);

  await page.evaluate("document.querySelector('button[data-offset=\"1000\"]').click()");
  assert.deepEqual(await downloaded('game.1000.bin'), sampleText);
});

test('a picked file packs to a download', { timeout: 60000 }, async () => {
  await page.setFiles('#pack-file', [join(work, 'notes.txt')]);
  assert.deepEqual(await downloaded('notes.cmp.txt'), compress(text(5000, 25)));
  assert.match(await page.evaluate("document.getElementById('pack-status').textContent"), /5000 bytes packed into/);
});
