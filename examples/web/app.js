// app.js - the example page: scan a ROM picked by the user, list its blocks,
// unpack one to a download; pack a picked file to a download. Files are
// named as the console tool names them (game.1A2B.bin, game.cmp.bin).
import {
  compress, compressOptimal, decompress, KolvanelzError, MAX_UNPACKED_SIZE, scan,
} from '../../bindings/js/index.js';

const $ = (id) => document.getElementById(id);

// The name with `extension` put in front of its old extension.
function renamed(name, extension) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) + extension + name.slice(dot) : name + extension;
}

function download(bytes, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

function showError(element, error) {
  element.className = 'status error';
  element.textContent = error instanceof KolvanelzError ? `${error.message} (code ${error.code})` : error.message;
}

function cell(row, text, className) {
  const td = row.insertCell();
  td.textContent = text;
  if (className) td.className = className;
  return td;
}

function listBlocks(file, rom, blocks) {
  const body = $('blocks').tBodies[0];
  body.replaceChildren();
  for (const block of blocks) {
    const row = body.insertRow();
    const offset = block.offset.toString(16).toUpperCase().padStart(4, '0');
    cell(row, `0x${offset}`, 'offset');
    cell(row, block.method);
    cell(row, block.packed);
    cell(row, block.unpacked);
    cell(row, block.exact ? 'yes' : 'no', block.exact ? 'exact-yes' : 'exact-no');
    const button = document.createElement('button');
    button.textContent = 'Unpack';
    button.dataset.offset = offset;
    button.addEventListener('click', () => download(decompress(rom, block.offset), renamed(file.name, `.${offset}`)));
    row.insertCell().append(button);
  }
  $('blocks').hidden = blocks.length === 0;
}

$('rom-file').addEventListener('change', async (event) => {
  const file = event.target.files[0];
  if (!file) return;
  const status = $('rom-status');
  status.className = 'status';
  status.textContent = `Scanning ${file.name}...`;
  try {
    const rom = new Uint8Array(await file.arrayBuffer());
    const started = performance.now();
    const blocks = scan(rom);
    const seconds = ((performance.now() - started) / 1000).toFixed(2);
    const exact = blocks.filter((b) => b.exact).length;
    status.textContent = `${blocks.length} blocks in ${file.name} (${rom.length} bytes), ${exact} of them exact; ` +
      `scanned in ${seconds} s.`;
    listBlocks(file, rom, blocks);
  } catch (error) {
    showError(status, error);
  }
});

$('pack-file').addEventListener('change', async (event) => {
  const file = event.target.files[0];
  if (!file) return;
  const status = $('pack-status');
  status.className = 'status';
  try {
    if (file.size > MAX_UNPACKED_SIZE) {
      throw new Error(`${file.name} has ${file.size} bytes: one block holds at most ${MAX_UNPACKED_SIZE}.`);
    }
    const data = new Uint8Array(await file.arrayBuffer());
    const block = ($('pack-optimal').checked ? compressOptimal : compress)(data);
    status.textContent = `${file.name}: ${data.length} bytes packed into ${block.length}.`;
    download(block, renamed(file.name, '.cmp'));
  } catch (error) {
    showError(status, error);
  }
});

// The codec is ready once this module runs (the package instantiates it first).
$('rom-status').textContent = 'Pick a ROM image to list its blocks.';
$('pack-status').textContent = 'Pick a file of at most 65535 bytes to pack it into one block.';
$('rom-file').disabled = false;
$('pack-file').disabled = false;
