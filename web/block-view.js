// block-view.js - the selected block: opened from the table or by a typed
// offset (the command line's checks and words: blockAt, and with "trust
// offset" a stored block), shown as tiles (zoom, tiles per row, sprite
// layout, the page's palette), as hex and as text; its bytes and its sheet
// offered as downloads, and an edited file imported for the edit panel.
import { blockAt, decompress } from '../bindings/js/index.js';
import { isExact } from './lib/exactness.js';
import { hexDump, textView } from './lib/byte-views.js';
import { download, readBytes, renamed, withExtension } from './lib/files.js';
import { show, showError } from './lib/messages.js';
import { badOffsetText, hexDigits, offsetText, parseHexOffset } from './lib/offsets.js';
import { bytesOfFile, parseSprite } from './lib/sheet-import.js';
import { drawSheet, sheetPng } from './lib/tile-canvas.js';

const $ = (id) => document.getElementById(id);

export class BlockView {
  constructor(app) {
    this.app = app;
    this.block = null;
    this.view = 'tiles';
    $('offset-form').addEventListener('submit', (event) => {
      event.preventDefault();
      this.openTyped($('offset-input').value.trim(), $('trust-offset').checked);
    });
    for (const id of ['tile-zoom', 'tile-width', 'tile-sprite']) {
      $(id).addEventListener('input', () => this.drawTiles());
    }
    for (const tab of document.querySelectorAll('.tabs button')) {
      tab.addEventListener('click', () => this.showView(tab.dataset.view));
    }
    $('hex-more').addEventListener('click', () => this.drawHex(Infinity));
    $('download-bytes').addEventListener('click', () => this.downloadBytes());
    $('download-png').addEventListener('click',
      () => this.downloadPng().catch((error) => showError($('tile-status'), error)));
    $('import-file').addEventListener('change', (event) => {
      const file = event.target.files[0];
      event.target.value = '';
      if (file) this.importFile(file);
    });
  }

  /** The layout the view shows: [w, h] tiles a sprite. */
  sprite() {
    return parseSprite($('tile-sprite').value) ?? [1, 1];
  }

  tilesPerRow() {
    const value = Number($('tile-width').value);
    return Number.isInteger(value) && value >= 1 ? value : 16;
  }

  openTyped(typed, trust) {
    const status = $('block-status');
    const offset = parseHexOffset(typed);
    if (offset === null) return show(status, badOffsetText(typed), 'error');
    return this.open(offset, { typed, trust });
  }

  /**
   * Opens the block at `offset` of the current ROM; `known`: its row of the
   * scan; `keepEdit`: the edit panel's notes stay (the block was just put back).
   */
  open(offset, { typed = undefined, trust = false, known = undefined, keepEdit = false } = {}) {
    const { rom, name } = this.app;
    const status = $('block-status');
    let info;
    try {
      if (offset >= rom.length) {
        throw new Error(`offset ${offsetText(offset)} is past the end of the file (${rom.length} bytes)`);
      }
      info = blockAt(rom, offset, { typed, trustOffset: trust });
    } catch (error) {
      this.close();
      return showError(status, error, `${name}: `);
    }
    const data = decompress(rom, offset).subarray(0, info.unpacked);
    const exact = known ? known.exact : !info.stored && isExact(rom, offset, info.packed, data);
    this.block = { offset, trust: trust || info.stored, data, exact, ...info };
    $('offset-input').value = hexDigits(offset);
    const where = `${name}: offset ${offsetText(offset)}`;
    const lines = [`${where}: method ${info.method}, ${info.packed} bytes packed, ${info.unpacked} unpacked, ` +
      `exact ${exact ? 'yes' : 'no'}; ${info.literalRuns} literal runs, ${info.matches} matches`];
    // The command line's warnings for a block that decodes but may be none.
    if (rom[offset] !== 0) {
      lines.push(`warning: ${where}: the first byte is 0x${hexDigits(rom[offset], 2)}, not 0: this may not be a block`);
    }
    if (info.stored) {
      lines.push(`warning: ${where}: method byte 0x${hexDigits(rom[offset + 1], 2)} makes a stored block: ` +
        'this may not be a block');
    }
    if (info.produced > info.unpacked) {
      const past = info.produced - info.unpacked;
      lines.push(`warning: ${where}: the last token runs ${past} ${past === 1 ? 'byte' : 'bytes'} past the unpacked ` +
        'size: this may not be a block');
    }
    show(status, lines.join('\n'), lines.length > 1 ? 'note' : '');
    $('download-bytes').disabled = false;
    $('download-png').disabled = false;
    $('import-file').disabled = false;
    this.app.blockOpened(this.block, keepEdit);
    this.redraw();
    return this.block;
  }

  close() {
    this.block = null;
    $('download-bytes').disabled = true;
    $('download-png').disabled = true;
    $('import-file').disabled = true;
    this.app.blockOpened(null);
    this.redraw();
  }

  showView(view) {
    this.view = view;
    for (const tab of document.querySelectorAll('.tabs button')) {
      tab.setAttribute('aria-selected', String(tab.dataset.view === view));
    }
    for (const name of ['tiles', 'hex', 'text']) $(`view-${name}`).hidden = name !== view;
    this.redraw();
  }

  redraw() {
    this.drawTiles();
    if (this.view === 'hex') this.drawHex();
    if (this.view === 'text') $('text-view').textContent = this.block ? textView(this.block.data) : '';
  }

  drawTiles() {
    const canvas = $('tile-canvas');
    const status = $('tile-status');
    if (!this.block) {
      canvas.width = 0;
      canvas.height = 0;
      return show(status, '');
    }
    const zoom = Number($('tile-zoom').value);
    try {
      const sheet = drawSheet(canvas, this.block.data, {
        width: this.tilesPerRow(), sprite: this.sprite(), palette: this.app.palette,
      });
      canvas.style.width = `${sheet.width * zoom}px`;
      canvas.style.height = `${sheet.height * zoom}px`;
      const tiles = Math.ceil(this.block.data.length / 32);
      show(status, `${tiles} tiles, ${sheet.width}×${sheet.height} pixels` + (sheet.padding
        ? `; ${this.block.data.length} bytes are no whole number of tiles: the last is padded with index 0 ` +
          `(${sheet.padding} bytes)` : ''));
    } catch (error) {
      showError(status, error);
    }
    return undefined;
  }

  drawHex(lines) {
    if (!this.block) {
      $('hex-view').textContent = '';
      $('hex-more').hidden = true;
      return;
    }
    const dump = hexDump(this.block.data, lines);
    $('hex-view').textContent = dump.text;
    $('hex-more').hidden = dump.complete;
  }

  baseName() {
    return renamed(this.app.name, `.${hexDigits(this.block.offset, 4)}`);
  }

  downloadBytes() {
    download(this.block.data, this.baseName());
  }

  async downloadPng() {
    const png = await sheetPng($('tile-canvas'), { tileBytes: this.block.data.length, sprite: this.sprite() });
    download(new Blob([png], { type: 'image/png' }), withExtension(this.baseName(), '.png'));
  }

  async importFile(file) {
    const status = $('block-status');
    const block = this.block;
    try {
      const bytes = await readBytes(file);
      const { data, notes } = await bytesOfFile(bytes, {
        palette: this.app.palette, sprite: this.sprite(), blockLength: block.data.length,
      });
      const layout = { width: this.tilesPerRow(), sprite: this.sprite(), zoom: Number($('tile-zoom').value) };
      this.app.imported({ block, data, name: file.name, notes, layout });
    } catch (error) {
      showError(status, error, `${file.name}: `);
    }
  }
}
