// The WebAssembly build in Node against the native C library on the same
// 64 KiB inputs, in one run: node bench_wasm.mjs NATIVE_TIMING INPUT...
// prints a table. Both sides time the same calls the same way (see
// native_timing.c): batches of at least 0.1 s of CPU time, five of them,
// the fastest batch's time per call. The two sides take turns, five rounds per input,
// and each keeps its best round, so that a busy moment of the machine weighs
// on neither side alone.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';

import { compress, decompress } from '../js/index.js';

// CPU time of the process in nanoseconds (Node has no per-thread clock; its
// helper threads idle while the loop runs).
const cpuNs = () => {
  const { user, system } = process.cpuUsage();
  return BigInt(user + system) * 1000n;
};

function timePerCall(call) {
  let calls = 1;
  for (;;) {
    const start = cpuNs();
    for (let i = 0; i < calls; ++i) call();
    if (cpuNs() - start >= 100_000_000n) break;
    calls *= 2;
  }
  let best = Infinity;
  for (let batch = 0; batch < 5; ++batch) {
    const start = cpuNs();
    for (let i = 0; i < calls; ++i) call();
    best = Math.min(best, Number(cpuNs() - start) / calls);
  }
  return best;
}

const show = (ns) => (ns < 1e6 ? `${(ns / 1000).toFixed(1)} us` : `${(ns / 1e6).toFixed(2)} ms`);

const rounds = 5;
const [nativeTiming, ...files] = process.argv.slice(2);
console.log(`| input | C compress | wasm compress | wasm / C | C decompress | wasm decompress | wasm / C |`);
console.log('|---|---:|---:|---:|---:|---:|---:|');
for (const file of files) {
  const data = new Uint8Array(readFileSync(file));
  const block = compress(data);
  if (decompress(block).length !== data.length) throw new Error(`round trip of ${file} failed`);
  const best = { cCompress: Infinity, cDecompress: Infinity, wasmCompress: Infinity, wasmDecompress: Infinity };
  for (let round = 0; round < rounds; ++round) {
    const c = JSON.parse(execFileSync(nativeTiming, [file]).toString());
    best.cCompress = Math.min(best.cCompress, c.compress_ns);
    best.cDecompress = Math.min(best.cDecompress, c.decompress_ns);
    best.wasmCompress = Math.min(best.wasmCompress, timePerCall(() => compress(data)));
    best.wasmDecompress = Math.min(best.wasmDecompress, timePerCall(() => decompress(block)));
  }
  console.log(`| ${basename(file)} | ${show(best.cCompress)} | ${show(best.wasmCompress)} | ` +
    `${(best.wasmCompress / best.cCompress).toFixed(2)} | ${show(best.cDecompress)} | ` +
    `${show(best.wasmDecompress)} | ${(best.wasmDecompress / best.cDecompress).toFixed(2)} |`);
}
