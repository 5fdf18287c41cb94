// The editor in headless Chromium, as a ROM hacker uses it on a synthetic
// Mega Drive ROM of 4 MiB (synthetic-rom.mjs): open it, find the font by its
// thumbnail, see it in the ROM's palette, save it as PNG, edit the PNG, put
// it back (in place, then grown: moved into free space with its pointers),
// and download the ROM and the patches. Pixels are read from the canvases
// and compared with the known tiles; the downloads are compared byte for
// byte with what `kolvanelz` (KOLVANELZ_TOOL) makes from the same steps.
// Screenshots of the main views go to KOLVANELZ_SCREENSHOT_DIR (default: a
// temporary folder, printed).
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { applyPatch, compress, compressedSize, compressOptimal, refs, scan } from '../../bindings/js/index.js';
import { text } from '../../bindings/js/test/inputs.js';
import { serve } from '../serve.mjs';
import { launch } from './chromium.mjs';
import { readPng, writePng } from './png.mjs';
import {
  CHANCE_AT, CODE_POINTER_AT, FONT_OFFSET, FREE_END, FREE_START, fontTiles, greyColours, PALETTE_OFFSET,
  paletteWords, PICTURE_OFFSET, pictureTiles, STORED_OFFSET, syntheticRom, TABLE_AT, TEXT_OFFSET,
} from './synthetic-rom.mjs';

const tool = process.env.KOLVANELZ_TOOL;
const needsTool = tool ? {} : { skip: 'KOLVANELZ_TOOL (the scriptable tool) not set' };
const ROM_SIZE = 0x400000;

let work, server, browser, page, made, requests;
const downloads = () => join(work, 'downloads');
const shots = () => process.env.KOLVANELZ_SCREENSHOT_DIR ?? work;

before(async () => {
  work = mkdtempSync(join(tmpdir(), 'kolvanelz-editor-'));
  made = syntheticRom(ROM_SIZE);
  writeFileSync(join(work, 'game.bin'), made.rom);
  writeFileSync(join(work, 'notes.txt'), text(5000, 25));
  mkdirSync(downloads());
  mkdirSync(shots(), { recursive: true });
  server = await serve(0);
  browser = await launch();
  await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads() });
  page = await browser.newPage({ width: 1400, height: 1000 });
  requests = [];
  browser.events.add((message) => {
    if (message.method === 'Network.requestWillBeSent') requests.push(message.params.request);
  });
  await page.send('Network.enable');
  await page.send('Page.navigate', { url: `http://127.0.0.1:${server.address().port}/web/` });
  await page.waitFor("document.readyState === 'complete' && !document.getElementById('rom-file').disabled");
});

after(async () => {
  await browser?.close();
  server?.close();
  if (!process.env.KOLVANELZ_KEEP_WORK) rmSync(work, { recursive: true, force: true });
});

// ---- helpers --------------------------------------------------------------

/** The bytes of a finished download, the file then removed so that the next one gets the same name. */
async function downloaded(name) {
  const path = join(downloads(), name);
  for (let i = 0; i < 200 && !existsSync(path); ++i) await new Promise((resolve) => setTimeout(resolve, 50));
  const bytes = new Uint8Array(readFileSync(path));
  rmSync(path);
  return bytes;
}

async function screenshot(name) {
  const { data } = await page.send('Page.captureScreenshot', { format: 'png' });
  const path = join(shots(), name);
  writeFileSync(path, Buffer.from(data, 'base64'));
  console.log(`screenshot: ${path}`);
}

const statusOf = (id) => page.evaluate(`document.getElementById('${id}').textContent`);

/** The RGBA pixels of a canvas the selector names, with its size. */
const canvasPixels = (selector) => page.evaluate(`(() => {
  const canvas = document.querySelector(${JSON.stringify(selector)});
  const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
  return { width: canvas.width, height: canvas.height, rgba: [...data] };
})()`);

/**
 * The sheet the tests expect: 8x8 index tiles laid `perRow` to a row, in
 * sprites of [w, h] tiles whose tiles go column by column, each pixel its
 * palette colour; places no tile fills are index 0.
 */
function expectedSheet(tiles, perRow, colours, [sw, sh] = [1, 1]) {
  const spritesPerRow = Math.max(1, Math.floor(perRow / sw));
  const columns = spritesPerRow * sw;
  const perSprite = sw * sh;
  const sprites = Math.ceil(tiles.length / perSprite);
  const width = columns * 8;
  const height = Math.ceil(sprites / spritesPerRow) * sh * 8;
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; ++i) rgba.set(colours[0], 4 * i);
  tiles.forEach((tile, t) => {
    const sprite = Math.floor(t / perSprite);
    const within = t % perSprite;
    const tx = (sprite % spritesPerRow) * sw + Math.floor(within / sh);
    const ty = Math.floor(sprite / spritesPerRow) * sh + (within % sh);
    for (let i = 0; i < 64; ++i) rgba.set(colours[tile[i]], 4 * ((ty * 8 + (i >> 3)) * width + tx * 8 + (i % 8)));
  });
  return { width, height, rgba: [...rgba] };
}

/** The 8x8 index tiles of tile bytes, read plainly: 4 bytes a row, high nibble first. */
const tilesOf = (bytes) => Array.from({ length: Math.ceil(bytes.length / 32) }, (_, t) =>
  Uint8Array.from({ length: 64 }, (_, i) => ((bytes[32 * t + (i >> 1)] ?? 0) >> (i % 2 ? 0 : 4)) & 15));

function assertSameSheet(actual, expected, what) {
  assert.equal(`${actual.width}x${actual.height}`, `${expected.width}x${expected.height}`, `${what}: size`);
  const first = actual.rgba.findIndex((value, i) => value !== expected.rgba[i]);
  if (first >= 0) {
    const pixel = first >> 2;
    assert.fail(`${what}: pixel (${pixel % actual.width}, ${Math.floor(pixel / actual.width)}) is ` +
      `${actual.rgba.slice(4 * pixel, 4 * pixel + 4)}, expected ${expected.rgba.slice(4 * pixel, 4 * pixel + 4)}`);
  }
}

const run = (args, cwd = work) => execFileSync(tool, args, { cwd, stdio: ['ignore', 'pipe', 'pipe'] });
/**
 * What `kolvanelz` says on standard error for a command that fails: its
 * "kolvanelz: " and a usage fault's pointer to --help (the page has no
 * options to list) cut off.
 */
function refusal(args) {
  const done = spawnSync(tool, args, { cwd: work, encoding: 'utf8' });
  assert.notEqual(done.status, 0, `kolvanelz ${args.join(' ')} did not fail`);
  return done.stderr.trim().split('\n')
    .map((line) => line.replace(/^kolvanelz: /, '').replace(/ \(kolvanelz \w+ --help lists its options\)$/, ''));
}

const fontPacked = () => compressedSize(made.rom, FONT_OFFSET);

/** A glyph tile whose wiping makes the font one the exact packer's block no longer holds, but --optimal's does. */
function glyphToWipe() {
  for (let t = 1; t < 37; ++t) {
    const font = made.font.slice();
    font.fill(0, 32 * t, 32 * t + 32);
    const [exact, smallest] = [compressedSize(compress(font)), compressedSize(compressOptimal(font))];
    if (exact > fontPacked() && smallest <= fontPacked()) return t;
  }
  throw new Error('no glyph of the font makes the exact packer\'s block grow when wiped');
}

const hex = (value) => value.toString(16).toUpperCase();
const rowSelector = (offset) => `#blocks tbody tr[data-offset="${hex(offset)}"]`;

async function setValue(id, value, event = 'input') {
  await page.evaluate(`(() => { const e = document.getElementById('${id}'); e.value = ${JSON.stringify(value)};
    e.dispatchEvent(new Event('${event}', { bubbles: true })); })()`);
}

/** Clicks "Put back" and waits for its outcome (and the scan of the edited ROM): the edit panel's notes. */
async function putBack() {
  await page.evaluate(`document.getElementById('edit-notes').replaceChildren();
    document.getElementById('edit-put').click()`);
  await page.waitFor("/blocks changed|nothing was changed/.test(document.getElementById('edit-notes').textContent)" +
    " && document.getElementById('scan-progress').hidden");
  return page.evaluate("[...document.querySelectorAll('#edit-notes li')].map((item) => item.textContent).join('\\n')");
}

async function openOffset(typed, trust = false) {
  await page.evaluate(`(() => { document.getElementById('trust-offset').checked = ${trust};
    document.getElementById('offset-input').value = ${JSON.stringify(typed)};
    document.getElementById('offset-open').click(); })()`);
  return statusOf('block-status');
}

// ---- the tests, in the order a user works ------------------------------------

test('an opened ROM is scanned in the worker with progress, the page stays responsive', { timeout: 60000 },
  async () => {
    // Long tasks of the page's thread, and every text the status line shows.
    await page.evaluate(`window.seen = { longest: 0, texts: [] };
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) seen.longest = Math.max(seen.longest, entry.duration);
      }).observe({ type: 'longtask' });
      new MutationObserver(() => seen.texts.push(document.getElementById('rom-status').textContent))
        .observe(document.getElementById('rom-status'), { childList: true, characterData: true, subtree: true });`);
    await page.setFiles('#rom-file', [join(work, 'game.bin')]);
    await page.waitFor("/blocks? in /.test(document.getElementById('rom-status').textContent)");
    const seen = await page.evaluate('seen');
    const expected = scan(made.rom);
    assert.ok(seen.texts.some((line) => /checked \d+ of 600 blocks/.test(line)), seen.texts.join('\n'));
    assert.match(await statusOf('rom-status'), new RegExp(`^${expected.length} blocks in game.bin ` +
      `\\(${ROM_SIZE} bytes\\), ${expected.filter((b) => b.exact).length} of them exact`));
    // The scan with its exact checks takes longer than this on any machine; listing the rows does not.
    assert.ok(seen.longest < 150, `the page's thread was busy for ${seen.longest} ms at once`);

    const rows = await page.evaluate(`[...document.querySelectorAll('#blocks tbody tr')]
      .map((row) => [...row.cells].slice(1).map((cell) => cell.textContent))`);
    assert.deepEqual(rows, expected.map((b) => [`0x${hex(b.offset).padStart(4, '0')}`, b.method, String(b.packed),
      String(b.unpacked), b.exact ? 'yes' : 'no']));
  });

test('each row shows its first tiles in the grey ramp; the filters pick rows', { timeout: 60000 }, async () => {
  for (const [offset, tiles] of [[FONT_OFFSET, fontTiles()], [PICTURE_OFFSET, pictureTiles()],
    [TEXT_OFFSET, tilesOf(made.script)]]) {
    await page.evaluate(`document.querySelector('${rowSelector(offset)}').scrollIntoView()`);
    await page.waitFor(`document.querySelector('${rowSelector(offset)} canvas').dataset.drawn`);
    assertSameSheet(await canvasPixels(`${rowSelector(offset)} canvas`), expectedSheet(tiles.slice(0, 32), 16,
      greyColours()), `thumbnail of 0x${hex(offset)}`);
  }
  const shown = () => page.evaluate(`[...document.querySelectorAll('#blocks tbody tr:not([hidden])')]
    .slice(0, 3).map((row) => row.dataset.offset)`);
  const cases = [
    [{ 'filter-method': '2' }, [PICTURE_OFFSET]],
    [{ 'filter-method': '', 'filter-exact': 'no' }, [TEXT_OFFSET]],
    [{ 'filter-exact': '', 'filter-max': '1536' }, [FONT_OFFSET]],
    [{ 'filter-min': '2048', 'filter-max': '2080' }, [PICTURE_OFFSET, 0x80000, 0xBA800]],
    [{ 'filter-min': '', 'filter-max': '' }, [FONT_OFFSET, PICTURE_OFFSET, TEXT_OFFSET]],
  ];
  for (const [filters, offsets] of cases) {
    for (const [id, value] of Object.entries(filters)) await setValue(id, value);
    assert.deepEqual(await shown(), offsets.map(hex), JSON.stringify(filters));
  }
  await page.evaluate("document.querySelector('.table-box').scrollTop = 0");
  await screenshot('editor-table.png');
});

test('the tile view shows the block in the grey ramp, in the ROM\'s palette, wider, zoomed and as sprites',
  { timeout: 60000 }, async () => {
    await page.evaluate(`document.querySelector('${rowSelector(FONT_OFFSET)}').click()`);
    assert.match(await statusOf('block-status'),
      new RegExp(`^game\\.bin: offset 0x10000: method 1, ${fontPacked()} bytes packed, 1536 unpacked, exact yes`));
    assertSameSheet(await canvasPixels('#tile-canvas'), expectedSheet(fontTiles(), 16, greyColours()), 'grey');

    await setValue('palette-offset', '7F00', 'change');
    const { colours } = paletteWords();
    assert.match(await statusOf('palette-status'), /16 colours from game\.bin at 0x7F00/);
    assertSameSheet(await canvasPixels('#tile-canvas'), expectedSheet(fontTiles(), 16, colours), 'ROM palette');
    assertSameSheet(await canvasPixels(`${rowSelector(PICTURE_OFFSET)} canvas`),
      expectedSheet(pictureTiles().slice(0, 32), 16, colours), 'thumbnail in the ROM palette');

    for (const [width, sprite] of [[8, [1, 1]], [8, [2, 2]], [16, [1, 2]], [5, [2, 1]]]) {
      await setValue('tile-width', String(width));
      await setValue('tile-sprite', `${sprite[0]}x${sprite[1]}`);
      assertSameSheet(await canvasPixels('#tile-canvas'), expectedSheet(fontTiles(), width, colours, sprite),
        `${width} a row, sprite ${sprite}`);
    }
    await setValue('tile-width', '16');
    await setValue('tile-sprite', '1x1');
    await setValue('tile-zoom', '4');
    assert.equal(await page.evaluate("getComputedStyle(document.getElementById('tile-canvas')).width"), '512px');
    await screenshot('editor-tiles.png');
    await setValue('tile-zoom', '2');

    await page.evaluate("document.querySelector('.tabs [data-view=hex]').click()");
    assert.match((await statusOf('hex-view')).split('\n')[0], /^0000 {2}00 00 00 00/);
    await page.evaluate(`document.querySelector('${rowSelector(TEXT_OFFSET)}').click()`);
    await page.evaluate("document.querySelector('.tabs [data-view=text]').click()");
    assert.equal(await statusOf('text-view'), new TextDecoder().decode(made.script));
    await page.evaluate("document.querySelector('.tabs [data-view=tiles]').click()");
  });

test('the offset box checks an offset as the command line does and says the same', { timeout: 60000 }, async () => {
  const cases = [
    // typed, trust offset, the page's text (null: the command line's refusal of `info`)
    [hex(FONT_OFFSET), false, new RegExp(`^game\\.bin: offset 0x10000: method 1, ${fontPacked()} bytes packed`)],
    ['0x10001', false, null],
    ['$12001', false, null],
    ['65536', false, null], // decimal: the hint names 0x10000
    ['12zz', false, null],
    ['', false, null],
    ['7FFFFFFF', false, null],
    [hex(STORED_OFFSET), false, null],
    [hex(STORED_OFFSET), true, new RegExp('^game\\.bin: offset 0x16000: method 3, 68 bytes packed, 64 unpacked.*\n' +
      'warning: game\\.bin: offset 0x16000: method byte 0x33 makes a stored block: this may not be a block$')],
  ];
  for (const [typed, trust, expected] of cases) {
    const shown = await openOffset(typed, trust);
    if (expected) {
      assert.match(shown, expected, typed);
      continue;
    }
    assert.equal(await page.evaluate("document.getElementById('block-status').className"), 'status error', typed);
    if (tool) {
      assert.deepEqual(shown.split('\n'), refusal(['info', 'game.bin', typed, ...(trust ? ['--trust-offset'] : [])]),
        typed);
    }
  }
  const stored = await openOffset(hex(STORED_OFFSET), true);
  assert.match(stored, /64 unpacked/);
  assertSameSheet(await canvasPixels('#tile-canvas'), expectedSheet(fontTiles().slice(11, 13), 16,
    paletteWords().colours), 'the stored block');
});

// The font as the page shows it, its PNG edited: the font's bytes after the edit.
function editedSheet(png, edit) {
  const image = readPng(png);
  const { colours } = paletteWords();
  const rgba = new Uint8Array(image.rgba);
  edit((x, y, index) => rgba.set(colours[index], 4 * (y * image.width + x)));
  return writePng(image.width, image.height, rgba);
}

test('the font goes out as PNG and back in, edited, as the command line puts it back', { ...needsTool, timeout: 90000 },
  async () => {
    await openOffset(hex(FONT_OFFSET));
    await page.evaluate("document.getElementById('download-png').click()");
    const png = await downloaded('game.10000.png');
    const image = readPng(png);
    assertSameSheet({ ...image, rgba: [...image.rgba] }, expectedSheet(fontTiles(), 16, paletteWords().colours),
      'the downloaded PNG');
    assert.deepEqual([...image.texts], [['kolvanelz tile bytes', '1536'], ['kolvanelz sprite', '1x1']]);
    writeFileSync(join(work, 'font.png'), png);
    run(['tiles', '--import', 'font.png', '-o', 'font.bin', '--palette', `game.bin@${hex(PALETTE_OFFSET)}`]);
    assert.deepEqual(new Uint8Array(readFileSync(join(work, 'font.bin'))), made.font);

    await page.evaluate("document.getElementById('download-bytes').click()");
    assert.deepEqual(await downloaded('game.10000.bin'), made.font);

    // 1: a glyph wiped, which the exact packer's block no longer holds; --optimal's does.
    const wiped = glyphToWipe();
    writeFileSync(join(work, 'small.png'), editedSheet(png, (set) => {
      for (let y = 0; y < 8; ++y) for (let x = 8 * wiped; x < 8 * wiped + 8; ++x) set(x, y, 0);
    }));
    await page.setFiles('#import-file', [join(work, 'small.png')]);
    await page.waitFor("!document.getElementById('edit-panel').hidden");
    assert.match(await statusOf('edit-summary'),
      /^small\.png: 1536 bytes for the block at 0x10000 .*; \d+ bytes differ/);
    run(['tiles', '--import', 'small.png', '-o', 'small.bin', '--palette', `game.bin@${hex(PALETTE_OFFSET)}`]);
    const [refused, nothing] = (await putBack()).split('\n');
    assert.equal(nothing, 'nothing was changed');
    assert.deepEqual([refused.replace('small.png', 'small.bin')],
      refusal(['insert', 'game.bin', hex(FONT_OFFSET), 'small.bin', '-o', 'never.bin']));
    assert.match(refused, /--optimal's block of \d+ would fit/);

    await page.evaluate("document.getElementById('edit-optimal').click()");
    assert.match(await putBack(), new RegExp("^game\\.bin: offset 0x10000: small\\.png: the exact packer's block " +
      `does not fit the ${fontPacked()} bytes; --optimal's block of \\d+ bytes is used\n` +
      '.*Mega Drive checksum at 0x18E updated: ' +
      '0x[0-9A-F]{4} -> 0x[0-9A-F]{4}\n1 of 1 blocks changed$'));
    await page.waitFor("/blocks? in /.test(document.getElementById('rom-status').textContent)");
    run(['insert', 'game.bin', hex(FONT_OFFSET), 'small.bin', '-o', 'step1.bin', '--optimal']);
    await page.evaluate("document.getElementById('download-rom').click()");
    assert.ok(Buffer.from(await downloaded('game.edited.bin')).equals(readFileSync(join(work, 'step1.bin'))),
      'the edited ROM after the first edit');

    // 2: every glyph given noise: does not fit; refused, then moved into the free space with two of its three pointers.
    let rngState = 1;
    writeFileSync(join(work, 'grown.png'), editedSheet(png, (set) => {
      for (let y = 0; y < 24; ++y) {
        for (let x = 0; x < 128; ++x) {
          rngState = (rngState * 1103515245 + 12345) >>> 0;
          set(x, y, (rngState >>> 16) & 15);
        }
      }
    }));
    await page.setFiles('#import-file', [join(work, 'grown.png')]);
    const step1 = readFileSync(join(work, 'step1.bin'));
    const places = refs(step1, FONT_OFFSET);
    assert.deepEqual(places.slice(0, 3), [{ at: CODE_POINTER_AT, context: 'absolute-long operand' },
      { at: TABLE_AT, context: 'pointer table' }, { at: CHANCE_AT, context: 'bare value' }]);
    await page.waitFor(`!document.getElementById('edit-panel').hidden &&
      document.querySelectorAll('#ref-list input').length === ${places.length}`);
    const [pageRefusal, nothingAgain] = (await putBack()).split('\n');
    assert.equal(nothingAgain, 'nothing was changed');
    run(['tiles', '--import', 'grown.png', '-o', 'grown.bin', '--palette', `step1.bin@${hex(PALETTE_OFFSET)}`]);
    const [cli] = refusal(['insert', 'step1.bin', hex(FONT_OFFSET), 'grown.bin', '-o', 'never.bin', '--optimal']);
    assert.equal(pageRefusal.replace('grown.png', 'grown.bin'), cli.replace('step1.bin', 'game.bin'));

    const grown = readPng(readFileSync(join(work, 'grown.png')));
    assertSameSheet(await canvasPixels('#edit-preview'), { ...grown, rgba: [...grown.rgba] }, 'the preview');
    const listed = await page.evaluate(`[...document.querySelectorAll('#ref-list label')]
      .map((label) => label.textContent.trim())`);
    assert.deepEqual(listed, places.map((place) => `0x${hex(place.at)}  ${place.context}`));
    await page.evaluate(`(() => {
      document.getElementById('edit-relocate').click();
      document.querySelector('#free-list input[value="${FREE_START}-${FREE_END}"]').click();
      for (const at of [${CODE_POINTER_AT}, ${TABLE_AT}]) {
        document.querySelector('#ref-list input[value="' + at + '"]').click();
      }
    })()`);
    await page.evaluate("document.getElementById('edit-panel').scrollIntoView()");
    await screenshot('editor-edit.png');
    const notes = await putBack();
    // A moved block is told where it went, in the form it took (the smallest, with --optimal).
    assert.match(notes, /^game\.bin: offset 0x10000: grown\.png: moved to 0x30000 \(\d+ bytes\)\n/);
    assert.match(notes, /pointer at 0x202 rewritten: 0x10000 -> 0x30000/);
    await page.waitFor("/blocks? in /.test(document.getElementById('rom-status').textContent)");
    assert.match(await statusOf('block-status'), /^game\.bin: offset 0x30000: method/);

    run(['insert', 'step1.bin', hex(FONT_OFFSET), 'grown.bin', '-o', 'step2.bin', '--optimal', '--relocate',
      '--free', `${hex(FREE_START)}-${hex(FREE_END)}`, '--pointer', hex(CODE_POINTER_AT), '--pointer', hex(TABLE_AT)]);
    const step2 = readFileSync(join(work, 'step2.bin'));
    await page.evaluate("document.getElementById('download-rom').click()");
    assert.ok(Buffer.from(await downloaded('game.edited.bin')).equals(step2), 'the edited ROM after the move');
    for (const format of ['bps', 'ips']) {
      run(['patch', 'game.bin', 'step2.bin', '-o', `cli.${format}`]);
      await page.evaluate(`document.getElementById('download-${format}').click()`);
      const patch = await downloaded(`game.${format}`);
      assert.ok(Buffer.from(patch).equals(readFileSync(join(work, `cli.${format}`))), `the ${format} patch`);
      assert.ok(Buffer.from(applyPatch(made.rom, patch)).equals(step2), `the ${format} patch applied`);
    }
  });

test('a sheet saved by the page comes back as the block\'s own bytes, padding left out', { timeout: 60000 },
  async () => {
    // The script: 3000 bytes, no whole number of tiles, and no whole rows of them.
    await page.evaluate(`document.querySelector('${rowSelector(TEXT_OFFSET)}').click()`);
    const cases = [
      // sprite layout of the download, the PNG's text chunks kept, the note the import makes
      ['1x1', true, null],
      ['2x2', true, /the sheet was made in the sprite layout 2x2; it is read so \(the view shows 1x1\)/],
      ['1x1', false,
        /the PNG has the size of the block's sheet: its 3000 bytes are taken, the 72 bytes of blank tiles/],
    ];
    for (const [sprite, chunks, note] of cases) {
      await setValue('tile-sprite', sprite);
      await page.evaluate("document.getElementById('download-png').click()");
      const png = await downloaded('game.14000.png');
      const image = readPng(png);
      const name = `script-${sprite}-${chunks}.png`;
      writeFileSync(join(work, name), chunks ? png : writePng(image.width, image.height, image.rgba));
      await setValue('tile-sprite', '1x1');
      await page.setFiles('#import-file', [join(work, name)]);
      await page.waitFor(`document.getElementById('edit-summary').textContent.startsWith('${name}: ')`);
      assert.match(await statusOf('edit-summary'),
        /: 3000 bytes for the block at 0x14000 .*; the same bytes as it\.$/, name);
      const notes = await statusOf('edit-notes');
      if (note) assert.match(notes, note, name);
      else assert.equal(notes, '', name);
    }
    // The unpacked bytes themselves go back as they are: the same block, nothing changed.
    await page.evaluate("document.getElementById('download-bytes').click()");
    writeFileSync(join(work, 'script.bin'), await downloaded('game.14000.bin'));
    await page.setFiles('#import-file', [join(work, 'script.bin')]);
    await page.waitFor("document.getElementById('edit-summary').textContent.startsWith('script.bin: ')");
    // The script is packed by the smallest packer: only "--optimal" gives its block back.
    await page.evaluate("document.getElementById('edit-optimal').checked = true");
    assert.match(await putBack(), new RegExp("^game\\.bin: offset 0x14000: script\\.bin: the exact packer's block " +
      "does not fit the 978 bytes; --optimal's block of 978 bytes is used\ngame\\.bin: Mega Drive checksum at 0x18E: " +
      '0x[0-9A-F]{4} \\(unchanged\\)\n0 of 1 blocks changed'));
  });

test('errors of an import are told on the page in the command line\'s words', { ...needsTool, timeout: 60000 },
  async () => {
    const red = new Uint8Array(16 * 8 * 4).fill(255);
    red.set([255, 0, 0, 255], 4 * (2 * 16 + 5));
    const cases = [
      ['colour.png', writePng(16, 8, red)],  // not in the palette, at (5, 2)
      ['size.png', writePng(12, 8, new Uint8Array(12 * 8 * 4))],
      ['big.bin', new Uint8Array(70000)],
    ];
    for (const [name, bytes] of cases) {
      writeFileSync(join(work, name), bytes);
      await page.setFiles('#import-file', [join(work, name)]);
      if (name.endsWith('.png')) {
        await page.waitFor(`document.getElementById('block-status').textContent.startsWith('${name}: ')`);
        assert.equal(await page.evaluate("document.getElementById('block-status').className"), 'status error');
        const [cli] = refusal(['tiles', '--import', name, '-o', 'never.bin',
          '--palette', `game.bin@${hex(PALETTE_OFFSET)}`]);
        assert.equal(await statusOf('block-status'), cli, name);
      } else {
        await page.waitFor(`!document.getElementById('edit-panel').hidden &&
          document.getElementById('edit-summary').textContent.startsWith('${name}: ')`);
        assert.match(await putBack(), /70000[^\n]*\nnothing was changed$/);
      }
    }
  });

test('a picked file packs to a download', { timeout: 60000 }, async () => {
  await page.setFiles('#pack-file', [join(work, 'notes.txt')]);
  assert.deepEqual(await downloaded('notes.cmp.txt'), compress(text(5000, 25)));
  assert.match(await statusOf('pack-status'), /5000 bytes packed into/);
});

test('a ROM dropped on the page opens as a picked one does', { timeout: 60000 }, async () => {
  writeFileSync(join(work, 'dropped.bin'), syntheticRom(0x80000).rom);
  const data = { items: [], files: [join(work, 'dropped.bin')], dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop']) {
    await page.send('Input.dispatchDragEvent', { type, x: 400, y: 300, data });
  }
  await page.waitFor("/blocks in dropped\\.bin/.test(document.getElementById('rom-status').textContent)");
  assert.match(await statusOf('rom-status'), /^3 blocks in dropped\.bin \(524288 bytes\), 2 of them exact/);
  assert.equal(await page.evaluate("document.getElementById('download-rom').disabled"), true, 'a new ROM has no edits');
});

test('nothing leaves the page: it only fetched its own files', async () => {
  const origin = `http://127.0.0.1:${server.address().port}/`;
  const foreign = requests.filter((r) => !(r.method === 'GET' && r.url.startsWith(origin)) && !r.url.startsWith('blob:')
    && !r.url.startsWith('data:'));
  assert.deepEqual(foreign, []);
  assert.ok(requests.every((r) => !r.hasPostData), 'a request carried a body');
});
