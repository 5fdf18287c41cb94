// app.js - the editor page: a ROM opened by the file picker or by a drop is
// scanned in the worker (with progress) and listed; the block view and the
// edit panel work on the current ROM. The ROM as opened is kept beside the
// edited one, for the download of the edited ROM and of a BPS or IPS patch
// from the one to the other. Files are named as the command line names its
// outputs (game.1A2B.bin); nothing leaves the page.
import {
  compress, compressOptimal, greyPalette, MAX_UNPACKED_SIZE, paletteFromWords,
} from '../bindings/js/index.js';
import { BlocksTable } from './blocks-table.js';
import { BlockView } from './block-view.js';
import { EditPanel } from './edit-panel.js';
import { download, readBytes, renamed, withExtension } from './lib/files.js';
import { show, showError } from './lib/messages.js';
import { badOffsetText, offsetText, parseHexOffset } from './lib/offsets.js';
import { WorkerClient } from './lib/worker-client.js';

const $ = (id) => document.getElementById(id);
const count = (n, thing) => `${n} ${thing}${n === 1 ? '' : 's'}`;

const app = {
  worker: new WorkerClient(new URL('./worker.js', import.meta.url)),
  name: '',
  original: null,
  rom: null,
  palette: undefined, // the grey ramp
  edits: 0,
  blockOpened(block, keepEdit = false) {
    table.markSelected(block?.offset ?? null);
    if (!keepEdit) editPanel.hide();
  },
  imported(edit) {
    editPanel.show(edit);
  },
  async edited(result, offset) {
    app.rom = result.rom;
    app.edits += 1;
    for (const id of ['download-rom', 'download-bps', 'download-ips']) $(id).disabled = false;
    await rescan();
    blockView.open(offset, { trust: result.blocks[0].method === '3', known: knownBlock(offset), keepEdit: true });
  },
};

let scanned = [];
const knownBlock = (offset) => scanned.find((block) => block.offset === offset);

const table = new BlocksTable({
  table: $('blocks'),
  method: $('filter-method'),
  minSize: $('filter-min'),
  maxSize: $('filter-max'),
  exact: $('filter-exact'),
  count: $('filter-count'),
  onSelect: (block) => blockView.open(block.offset, { known: block }),
});
const blockView = new BlockView(app);
const editPanel = new EditPanel(app);

// ---- Opening and scanning ------------------------------------------------

// While the ROM is scanned, nothing opens or imports a block of it.
function busy(on) {
  $('offset-open').disabled = on;
  $('import-file').disabled = on || !blockView.block;
}

async function rescan() {
  const status = $('rom-status');
  const progress = $('scan-progress');
  busy(true);
  progress.hidden = false;
  progress.removeAttribute('value');
  const started = performance.now();
  show(status, `Scanning ${app.name} (${app.rom.length} bytes)…`);
  try {
    const { blocks, heads } = await app.worker.call('scan', { rom: app.rom }, ({ phase, done, total }) => {
      if (phase !== 'exact') return;
      progress.max = Math.max(total, 1);
      progress.value = done;
      show(status, `Scanning ${app.name}: checked ${done} of ${total} blocks for exactness…`);
    });
    scanned = blocks;
    table.setBlocks(blocks, heads);
    const seconds = ((performance.now() - started) / 1000).toFixed(2);
    const exact = blocks.filter((block) => block.exact).length;
    show(status, `${count(blocks.length, 'block')} in ${app.name} (${app.rom.length} bytes), ${exact} of them ` +
      `exact; scanned in ${seconds} s.` + (app.edits ? ` ${count(app.edits, 'edit')} made.` : ''));
  } catch (error) {
    showError(status, error, `${app.name}: `);
  } finally {
    progress.hidden = true;
    busy(false);
  }
}

async function openRom(file) {
  const status = $('rom-status');
  try {
    const rom = await readBytes(file);
    if (rom.length === 0) throw new Error(`${file.name}: empty: there are no blocks to find`);
    app.name = file.name;
    app.original = rom;
    app.rom = rom;
    app.edits = 0;
    for (const id of ['download-rom', 'download-bps', 'download-ips']) $(id).disabled = true;
    blockView.close();
    choosePalette();
    await rescan();
  } catch (error) {
    showError(status, error);
  }
}

$('rom-file').addEventListener('change', (event) => {
  const [file] = event.target.files;
  if (file) openRom(file);
});

// A file dropped anywhere on the page opens as the ROM.
let dragDepth = 0;
document.addEventListener('dragenter', (event) => {
  if (!event.dataTransfer?.types.includes('Files')) return;
  dragDepth += 1;
  $('drop-overlay').hidden = false;
});
document.addEventListener('dragleave', () => {
  dragDepth = Math.max(0, dragDepth - 1);
  if (dragDepth === 0) $('drop-overlay').hidden = true;
});
document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  dragDepth = 0;
  $('drop-overlay').hidden = true;
  const [file] = event.dataTransfer?.files ?? [];
  if (file) openRom(file);
});

// ---- Palette -----------------------------------------------------------------

function showSwatches(colours) {
  $('palette-swatches').replaceChildren(...colours.map(([r, g, b], i) => {
    const swatch = document.createElement('span');
    swatch.style.background = `rgb(${r}, ${g}, ${b})`;
    swatch.style.color = r + g + b > 380 ? '#000' : '#fff';
    swatch.textContent = i;
    swatch.title = `index ${i}: #${[r, g, b].map((c) => c.toString(16).padStart(2, '0')).join('').toUpperCase()}`;
    return swatch;
  }));
}

// The palette the radio buttons and the offset box name, for the table and the view.
function choosePalette() {
  const status = $('palette-status');
  const fromRom = document.querySelector('input[name=palette]:checked').value === 'rom';
  let palette;
  show(status, '');
  if (fromRom && app.rom) {
    const typed = $('palette-offset').value.trim();
    const offset = parseHexOffset(typed);
    try {
      if (offset === null) throw new Error(badOffsetText(typed));
      palette = paletteFromWords(app.rom, offset);
      show(status, `16 colours from ${app.name} at ${offsetText(offset)}`);
    } catch (error) {
      showError(status, error, `${app.name}: `);
      return;
    }
  }
  app.palette = palette;
  showSwatches(palette ?? greyPalette());
  table.setPalette(palette);
  blockView.redraw();
}

for (const radio of document.querySelectorAll('input[name=palette]')) radio.addEventListener('change', choosePalette);
$('palette-offset').addEventListener('change', () => {
  document.querySelector('input[name=palette][value=rom]').checked = true;
  choosePalette();
});

// ---- The edited ROM and patches ---------------------------------------------

$('download-rom').addEventListener('click', () => download(app.rom, renamed(app.name, '.edited')));

async function downloadPatch(format) {
  const status = $('rom-status');
  try {
    const patch = await app.worker.call('patch', { original: app.original, edited: app.rom, format });
    download(patch, withExtension(app.name, `.${format}`));
    show(status, `${withExtension(app.name, `.${format}`)}: ${patch.length} bytes, from ${app.name} as opened to ` +
      `the edited ROM (${count(app.edits, 'edit')}).`);
  } catch (error) {
    showError(status, error, `${app.name}: `);
  }
}
$('download-bps').addEventListener('click', () => downloadPatch('bps'));
$('download-ips').addEventListener('click', () => downloadPatch('ips'));

// ---- Pack a file ---------------------------------------------------------------

$('pack-file').addEventListener('change', async (event) => {
  const [file] = event.target.files;
  if (!file) return;
  const status = $('pack-status');
  show(status, '');
  try {
    if (file.size > MAX_UNPACKED_SIZE) {
      throw new Error(`${file.name} has ${file.size} bytes: one block holds at most ${MAX_UNPACKED_SIZE}.`);
    }
    const data = await readBytes(file);
    const block = ($('pack-optimal').checked ? compressOptimal : compress)(data);
    show(status, `${file.name}: ${data.length} bytes packed into ${block.length}.`);
    download(block, renamed(file.name, '.cmp'));
  } catch (error) {
    showError(status, error);
  }
});

// ---- Ready ------------------------------------------------------------------------

showSwatches(greyPalette());
show($('pack-status'), 'Pick a file of at most 65535 bytes to pack it into one block.');
try {
  await app.worker.ready;
  show($('rom-status'), 'Open a ROM image to list its blocks.');
  $('rom-file').disabled = false;
  $('pack-file').disabled = false;
} catch (error) {
  showError($('rom-status'), error);
}
