// blocks-table.js - the table of the blocks a scan found: one row a block,
// its first tiles as a thumbnail in the current palette, and filters on
// method, unpacked size and exactness. Thumbnails are drawn when their row
// scrolls into view (an IntersectionObserver), so a ROM of thousands of
// blocks opens at once, and drawn again when the palette changes.
import { drawSheet } from './lib/tile-canvas.js';
import { hexDigits } from './lib/offsets.js';

/** The thumbnail: the first 32 tiles, 16 to a row. */
export const THUMB_TILES_PER_ROW = 16;

export class BlocksTable {
  constructor({ table, method, minSize, maxSize, exact, count, onSelect }) {
    this.body = table.tBodies[0];
    this.filters = { method, minSize, maxSize, exact };
    this.count = count;
    this.onSelect = onSelect;
    this.blocks = [];
    this.heads = [];
    this.palette = undefined;
    this.selected = null;
    this.observer = new IntersectionObserver((entries) => {
      for (const entry of entries) {
        if (!entry.isIntersecting) continue;
        this.observer.unobserve(entry.target);
        this.drawThumb(entry.target);
      }
    }, { root: table.parentElement, rootMargin: '200px' });
    for (const input of Object.values(this.filters)) input.addEventListener('input', () => this.applyFilters());
  }

  setBlocks(blocks, heads) {
    this.blocks = blocks;
    this.heads = heads;
    this.body.replaceChildren();
    for (const [i, block] of blocks.entries()) {
      const row = this.body.insertRow();
      row.dataset.index = i;
      row.dataset.offset = hexDigits(block.offset);
      const thumb = row.insertCell();
      thumb.className = 'thumb';
      const canvas = document.createElement('canvas');
      canvas.width = 0;
      thumb.append(canvas);
      this.cell(row, `0x${hexDigits(block.offset, 4)}`, 'offset');
      this.cell(row, block.method);
      this.cell(row, block.packed);
      this.cell(row, block.unpacked);
      this.cell(row, block.exact ? 'yes' : 'no', block.exact ? 'exact-yes' : 'exact-no');
      row.tabIndex = 0; // a row opens with Enter too
      row.addEventListener('click', () => this.onSelect(block));
      row.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') this.onSelect(block);
      });
      this.observer.observe(row);
    }
    this.applyFilters();
    this.markSelected(this.selected);
  }

  cell(row, text, className) {
    const td = row.insertCell();
    td.textContent = text;
    if (className) td.className = className;
  }

  drawThumb(row) {
    const canvas = row.cells[0].firstChild;
    drawSheet(canvas, this.heads[row.dataset.index], { width: THUMB_TILES_PER_ROW, palette: this.palette });
    canvas.dataset.drawn = 'yes';
  }

  setPalette(palette) {
    this.palette = palette;
    for (const row of this.body.rows) {
      const canvas = row.cells[0].firstChild;
      if (canvas.dataset.drawn) this.drawThumb(row);
    }
  }

  applyFilters() {
    const { method, minSize, maxSize, exact } = this.filters;
    const least = minSize.value === '' ? -Infinity : Number(minSize.value);
    const most = maxSize.value === '' ? Infinity : Number(maxSize.value);
    let shown = 0;
    for (const row of this.body.rows) {
      const block = this.blocks[row.dataset.index];
      const visible = (!method.value || block.method === method.value) &&
        block.unpacked >= least && block.unpacked <= most &&
        (!exact.value || (exact.value === 'yes') === block.exact);
      row.hidden = !visible;
      if (visible) shown += 1;
    }
    this.count.textContent = `${shown} of ${this.blocks.length} blocks shown`;
  }

  markSelected(offset) {
    this.selected = offset;
    for (const row of this.body.rows) row.classList.toggle('selected', row.dataset.offset === hexDigits(offset ?? -1));
  }
}
