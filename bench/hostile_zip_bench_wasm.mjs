// One hostile zip through the WebAssembly build in Node, in a fresh process,
// along both roads of a batch, each in a fresh engine: the page's (the engine
// worker's intake) and the parse batch's (entries taken one by one). For each:
// the time, the engine's heap growth over the batch, and its growth once a
// normal 835 file followed (what the hostile batch left held; a WebAssembly
// heap never gives memory back). Then the process's peak memory above the
// start. The native run (hostile_zip_bench, which writes the archives) lists
// the bytes each archive really holds. The archives with a bound are checked
// against it on both roads (the process ends with status 1 when one is passed).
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
const name = basename(path);
const MB = 1e6;
// The engine grows its heap ahead of a batch, once, by up to 8 bytes per input
// byte (what parsing and handing over the entries may take): the bounds allow
// that and 32 MB more, no memory that the entries' lies would make it inflate.
const reserve = 8 * bytes.length + 32 * MB;
const bounds = {
  // Refused before anything is inflated.
  'budget-8x500mb.zip': { ms: 1000, heap: 256 * MB },
  // Each entry refused as damaged within 1 MiB past the 1 KB it declares.
  'budget-8x500mb-declared-1kb.zip': { ms: 500, heap: reserve },
  'zeros-100mb-declared-1kb.zip': { ms: 500, heap: reserve },
};
// A normal 835 file after the hostile batch.
const normal = readFileSync(new URL('../desktop/tests/fixtures/remit_full.835', import.meta.url));

const rssBefore = peakRss();
const rows = [];
let withinBounds = true;
for (const road of ['intakeFiles', 'parseFiles']) {
  const engine = await freshEngine();
  const heapBefore = engine.heapBytes();
  const start = process.hrtime.bigint();
  const { entries } = engine[road]([{ name, bytes }]);
  const seconds = secondsSince(start);
  const heap = engine.heapBytes() - heapBefore;
  const after = engine[road]([{ name: 'normal.835', bytes: normal }]).entries[0];
  if (after?.type !== '835') throw new Error(`${road}: the normal file after it did not parse`);
  const heapAfter = engine.heapBytes() - heapBefore;
  const first = entries[0];
  const text = first?.type === 'error' ? first.message.slice(0, 40) : first?.type;
  rows.push(
    `  ${road.padEnd(12)} ${(heap / MB).toFixed(1).padStart(10)} ${(heapAfter / MB).toFixed(1).padStart(10)} ` +
      `${(seconds * 1e3).toFixed(1).padStart(8)}  ${entries.length} (${text})`,
  );
  const bound = bounds[name];
  if (bound) {
    const ok = seconds * 1e3 <= bound.ms && heapAfter <= bound.heap;
    rows.push(`  ${''.padEnd(12)} bound: ${ok ? 'within' : 'PASSED'} ${bound.ms} ms ${(bound.heap / MB).toFixed(0)} MB of heap`);
    withinBounds &&= ok;
  }
}
console.log(`${name.padEnd(32)} ${String(bytes.length).padStart(10)} bytes; process peak ${((peakRss() - rssBefore) / MB).toFixed(1)} MB above the start`);
for (const row of rows) console.log(row);
if (!withinBounds) process.exitCode = 1;
