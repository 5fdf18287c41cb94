// worker.js - the editor's long work, off the page's thread: the scan of a
// whole ROM with the exact check of every block, putting edited blocks
// back, patches, free space and pointers. Requests are {id, op, ...};
// answers {id, result} or {id, error}, and {id, progress} on the way.
//
// The scan runs in two steps so that it can show progress: the library's
// scan without exact checks (it still checks the blocks that overlap, which
// it needs to choose between them, so the set of blocks is the same), then
// each block not yet checked is unpacked and packed again here
// (lib/exactness.js). Each block's first bytes
// come back with it for the table's thumbnails.
import {
  decompress, freeRanges, insertBlocks, KolvanelzError, makePatch, refs, scan,
} from '../bindings/js/index.js';
import { isExact } from './lib/exactness.js';

/** The unpacked bytes each table row's thumbnail shows: 32 tiles. */
const HEAD_BYTES = 1024;

function scanWithProgress(rom, progress) {
  progress({ phase: 'scan', done: 0, total: rom.length });
  const blocks = scan(rom, { checkExact: false });
  const heads = [];
  let lastReport = 0;
  for (const [i, block] of blocks.entries()) {
    const unpacked = decompress(rom, block.offset).subarray(0, block.unpacked);
    if (block.exact === null) block.exact = isExact(rom, block.offset, block.packed, unpacked);
    heads.push(unpacked.slice(0, HEAD_BYTES));
    const now = performance.now();
    if (now - lastReport > 50) {
      lastReport = now;
      progress({ phase: 'exact', done: i + 1, total: blocks.length });
    }
  }
  progress({ phase: 'exact', done: blocks.length, total: blocks.length });
  return { blocks, heads };
}

const operations = {
  scan: ({ rom }, progress) => scanWithProgress(rom, progress),
  insert: ({ rom, edits, options }) => insertBlocks(rom, edits, options),
  patch: ({ original, edited, format }) => makePatch(original, edited, { format }),
  free: ({ rom, minSize }) => freeRanges(rom, { minSize }),
  refs: ({ rom, offset }) => refs(rom, offset),
};

// An error as a plain object: what the page shows, and the library's details.
function errorMessage(error) {
  return {
    name: error?.name ?? 'Error',
    message: String(error?.message ?? error),
    code: error instanceof KolvanelzError ? error.code : undefined,
    refusals: error?.refusals,
  };
}

self.addEventListener('message', ({ data: request }) => {
  const { id, op } = request;
  try {
    const operation = operations[op];
    if (!operation) throw new Error(`the worker has no operation "${op}"`);
    const result = operation(request, (progress) => self.postMessage({ id, progress }));
    self.postMessage({ id, result });
  } catch (error) {
    self.postMessage({ id, error: errorMessage(error) });
  }
});

self.postMessage({ ready: true });
