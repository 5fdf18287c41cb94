// edit-panel.js - putting an imported file back into the ROM through the
// library's editing call (insertBlocks, in the worker), as `kolvanelz
// insert` does: the exact packer's block when it fits the old space, the
// smallest one with "--optimal", and with "--relocate" a block that still
// does not fit moves into the free space the user ticks (or past the ROM's
// end) and the pointers the user ticks among the places that hold its
// offset are rewritten; the Mega Drive checksum is kept right. The imported
// bytes are shown as tiles first, as the tile view would show them. What
// was done is told in the command line's words; a refusal changes nothing.
import { isMegaDrive } from '../bindings/js/index.js';
import { errorText } from './lib/messages.js';
import { hexDigits, offsetText } from './lib/offsets.js';
import { drawSheet } from './lib/tile-canvas.js';

const $ = (id) => document.getElementById(id);

function differing(a, b) {
  let count = Math.abs(a.length - b.length);
  for (let i = 0; i < Math.min(a.length, b.length); ++i) if (a[i] !== b[i]) count += 1;
  return count;
}

function checkItem(list, value, text, checked = false) {
  const item = document.createElement('li');
  const label = document.createElement('label');
  const box = document.createElement('input');
  box.type = 'checkbox';
  box.value = value;
  box.checked = checked;
  label.append(box, ` ${text}`);
  item.append(label);
  list.append(item);
}

const placedOffset = (result) => result.blocks[0].offset;

const ticked = (list) => [...list.querySelectorAll('input:checked')].map((box) => box.value);

export class EditPanel {
  constructor(app) {
    this.app = app;
    this.edit = null;
    $('edit-relocate').addEventListener('change', () => this.showRelocation());
    $('edit-put').addEventListener('click', () => this.put());
    $('edit-cancel').addEventListener('click', () => this.hide());
  }

  hide() {
    this.edit = null;
    $('edit-panel').hidden = true;
  }

  /** Offers `data` (from the file `name`) to be put where `block` is. */
  show({ block, data, name, notes, layout }) {
    this.edit = { block, data, name };
    $('edit-put').disabled = false;
    $('edit-options').hidden = false;
    const changed = differing(block.data, data);
    $('edit-summary').textContent = `${name}: ${data.length} bytes for the block at ${offsetText(block.offset)} ` +
      `(now ${block.unpacked} bytes, ${block.packed} packed); ` +
      (changed ? `${changed} bytes differ from it.` : 'the same bytes as it.');
    $('edit-checksum').parentElement.hidden = !isMegaDrive(this.app.rom);
    $('edit-notes').replaceChildren();
    for (const note of notes) this.note(`${name}: ${note}`, 'note');
    this.preview(data, layout);
    $('edit-panel').hidden = false;
    this.listCandidates();
    $('edit-panel').scrollIntoView({ block: 'nearest' });
  }

  // The imported bytes as the tile view would show them.
  preview(data, { width, sprite, zoom }) {
    const canvas = $('edit-preview');
    try {
      const sheet = drawSheet(canvas, data, { width, sprite, palette: this.app.palette });
      canvas.style.width = `${sheet.width * zoom}px`;
      canvas.style.height = `${sheet.height * zoom}px`;
    } catch (error) {
      this.note(errorText(error), 'error');
    }
  }

  note(text, kind = '') {
    for (const line of text.split('\n')) {
      const item = document.createElement('li');
      item.textContent = line;
      if (kind) item.className = kind;
      $('edit-notes').append(item);
    }
  }

  // Free space and the places holding the block's offset, from the worker.
  async listCandidates() {
    const { rom } = this.app;
    const { offset } = this.edit.block;
    $('free-list').replaceChildren();
    $('ref-list').replaceChildren();
    try {
      const [free, places] = await Promise.all([
        this.app.worker.call('free', { rom, minSize: 256 }),
        this.app.worker.call('refs', { rom, offset }),
      ]);
      if (this.edit?.block.offset !== offset) return;
      for (const range of free) {
        checkItem($('free-list'), `${range.start}-${range.end}`, `${offsetText(range.start)}-${offsetText(range.end)}` +
          `  ${range.length} bytes of 0x${hexDigits(range.byte, 2)}`);
      }
      if (free.length === 0) $('free-list').textContent = 'none found';
      for (const place of places) {
        checkItem($('ref-list'), String(place.at), `${offsetText(place.at)}  ${place.context}`);
      }
      if (places.length === 0) $('ref-list').textContent = `no place holds ${offsetText(offset)}`;
    } catch (error) {
      this.note(errorText(error), 'error');
    }
  }

  showRelocation() {
    $('relocate-box').hidden = !$('edit-relocate').checked;
  }

  async put() {
    if (!this.edit) return;
    const { block, data, name } = this.edit;
    const { rom, name: romName } = this.app;
    const relocate = $('edit-relocate').checked;
    const edits = [{
      offset: block.offset, data, name, trustOffset: block.trust,
      pointers: relocate ? ticked($('ref-list')).map(Number) : [],
    }];
    const options = {
      optimal: $('edit-optimal').checked,
      fixChecksum: $('edit-checksum').checked,
      relocate,
      append: relocate && $('edit-append').checked,
      free: relocate ? ticked($('free-list')).map((range) => range.split('-').map(Number)) : [],
    };
    $('edit-notes').replaceChildren();
    $('edit-put').disabled = true;
    let result;
    try {
      result = await this.app.worker.call('insert', { rom, edits, options });
    } catch (error) {
      this.note(errorText(error, `${romName}: `), 'error');
      this.note('nothing was changed', 'error');
      $('edit-put').disabled = false;
      return;
    }
    const notes = this.notesOf(result, romName, rom.length);
    for (const note of notes) this.note(note);
    // Done: the notes stay until another block is opened; a second put needs a new import.
    this.edit = null;
    $('edit-options').hidden = true;
    $('edit-summary').textContent = `${name} is in the edited ROM:`;
    await this.app.edited(result, placedOffset(result));
  }

  // What `kolvanelz insert` says of what it did.
  notesOf(result, romName, oldSize) {
    const notes = [];
    const [placed] = result.blocks;
    const at = `${romName}: offset ${offsetText(placed.oldOffset)}: ${this.edit.name}`;
    if (placed.optimal && !placed.moved) {
      notes.push(`${at}: the exact packer's block does not fit the ${placed.space} bytes; --optimal's block of ` +
        `${placed.packed} bytes is used`);
    }
    if (placed.method !== '1' && placed.method !== '2') {
      notes.push(`${at}: comes out as a stored block (method '3'), which the scan does not list; tick "trust offset" ` +
        'to reach it again');
    }
    if (placed.moved) notes.push(`${at}: moved to ${offsetText(placed.offset)} (${placed.packed} bytes)`);
    for (const pointer of result.pointers) {
      notes.push(`${romName}: pointer at ${offsetText(pointer.at)} rewritten: ${offsetText(pointer.oldValue)} -> ` +
        `${offsetText(pointer.newValue)}`);
    }
    if (result.rom.length > oldSize) {
      let grew = `${romName}: grew from ${oldSize} to ${result.rom.length} bytes`;
      if (result.romEndUpdated) {
        grew += `; Mega Drive ROM end at 0x1A4 updated: ${offsetText(result.headerBefore.romEnd)} -> ` +
          offsetText(result.headerAfter.romEnd) +
          (result.pastMappedSize ? ' (past 4 MiB: the console reaches it only through a bank mapper)'
            : ' (within 4 MiB)');
      }
      notes.push(grew);
    }
    if (result.megaDrive) {
      const before = `0x${hexDigits(result.headerBefore.storedChecksum, 4)}`;
      const after = `0x${hexDigits(result.headerAfter.storedChecksum, 4)}`;
      if (result.checksumUpdated && before === after) {
        notes.push(`${romName}: Mega Drive checksum at 0x18E: ${after} (unchanged)`);
      } else if (result.checksumUpdated) {
        notes.push(`${romName}: Mega Drive checksum at 0x18E updated: ${before} -> ${after}`);
      } else if (result.headerAfter.storedChecksum !== result.headerAfter.computedChecksum) {
        notes.push(`${romName}: Mega Drive checksum at 0x18E kept (${before}; the data sums to ` +
          `0x${hexDigits(result.headerAfter.computedChecksum, 4)})`);
      }
    }
    notes.push(placed.changed ? `1 of 1 blocks changed` : '0 of 1 blocks changed: the ROM holds these bytes already');
    return notes;
  }
}
