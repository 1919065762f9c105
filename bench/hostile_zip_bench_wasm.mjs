// One hostile zip through the WebAssembly build in Node, in a fresh process
// and engine (the archives are written by hostile_zip_bench): the engine's heap
// and the process's peak memory above what they were before the batch (the
// native run, hostile_zip_bench, lists the bytes each archive really holds).
// The archives past the batch's budget are checked against their bounds (the
// process ends with status 1 when one is passed).
//
//   node bench/hostile_zip_bench_wasm.mjs <archive.zip>
import { readFileSync } from 'node:fs';
import { basename } from 'node:path';
import { freshEngine, peakRss, secondsSince } from './wasm_engine.mjs';

const [path] = process.argv.slice(2);
if (!path) {
  console.error('usage: node bench/hostile_zip_bench_wasm.mjs <archive.zip>');
  process.exit(2);
}
const bytes = readFileSync(path);
const MB = 1e6;
// Refused before anything is inflated; refused once the budget (1024 MiB) is
// inflated, the engine holding about the budget. The heap grows ahead of a
// batch by about what its bytes may need (a few times their size), hence the
// margin.
const bounds = {
  'budget-8x500mb.zip': { ms: 1000, heap: 256 * MB },
  'budget-8x500mb-declared-1kb.zip': { ms: 15000, heap: 1024 * 1.048576 * MB + 256 * MB },
};

const engine = await freshEngine();
const heapBefore = engine.heapBytes();
const rssBefore = peakRss();
const start = process.hrtime.bigint();
const { entries } = engine.parseFiles([{ name: basename(path), bytes }]);
const seconds = secondsSince(start);
const heap = engine.heapBytes() - heapBefore;
const rss = peakRss() - rssBefore;
const first = entries[0];
console.log(
  `${basename(path).padEnd(32)} ${String(bytes.length).padStart(10)} ` +
    `${(heap / 1e6).toFixed(1).padStart(10)} ${(rss / 1e6).toFixed(1).padStart(10)} ${(seconds * 1e3).toFixed(1).padStart(8)}  ` +
    `${entries.length} (${first?.type === 'error' ? first.message.slice(0, 50) : first?.type})`,
);
const bound = bounds[basename(path)];
if (bound) {
  const ok = seconds * 1e3 <= bound.ms && heap <= bound.heap;
  console.log(`${''.padEnd(32)} bound: ${ok ? 'within' : 'PASSED'} ${bound.ms} ms ${(bound.heap / MB).toFixed(0)} MB of heap`);
  if (!ok) process.exitCode = 1;
}
