// One large 835 through the WebAssembly build in Node, along the page's road:
// the engine worker's intake (`intake_files`: the batch parsed and the file kept
// in the engine, its summary answered). The first intake runs in a fresh engine
// (cold, as a user's first file); the rounds after it are warm (the file let go
// between them); then the first intake of a fresh engine warmed as the engine
// worker warms it before the user's files arrive. Beside it: the parse batch with its entry handed over as JSON
// (the road before the engine worker), and the engine's parse alone, cold, with
// its heap grown step by step and grown first.
//
//   node bench/remit_bench_wasm.mjs <file.835> [rounds] [--no-json]
import { readFileSync } from 'node:fs';
import { freshEngine, median, peakRss, secondsSince } from './wasm_engine.mjs';

const args = process.argv.slice(2);
const json = !args.includes('--no-json');
const [path, roundsText] = args.filter((a) => a !== '--no-json');
if (!path) {
  console.error('usage: node bench/remit_bench_wasm.mjs <file.835> [rounds] [--no-json]');
  process.exit(2);
}
const rounds = Number(roundsText ?? 5);
const bytes = readFileSync(path);
const megabytes = bytes.length / 1e6;
const files = [{ name: 'bench.835', bytes }];
const mb = (n) => (n / 1e6).toFixed(0);
console.log(`input          ${megabytes.toFixed(1)} MB`);

// The page's road: cold, then warm.
{
  const rssBefore = peakRss();
  const engine = await freshEngine();
  const heapBefore = engine.heapBytes();
  let start = process.hrtime.bigint();
  let { entries } = engine.intakeFiles(files);
  const cold = secondsSince(start);
  const [entry] = entries;
  if (entry.type === 'error') console.log(`intake entry   error: ${entry.message}`);
  else console.log(`intake entry   ${entry.file.kind}: ${entry.file.claims} claims, ${entry.file.lines} service lines`);
  console.log(`intake cold    ${(megabytes / cold).toFixed(0)} MB/s (${(cold * 1e3).toFixed(0)} ms; the file kept in the engine, its summary answered)`);
  console.log(`memory         wasm heap ${mb(engine.heapBytes())} MB (${mb(engine.heapBytes() - heapBefore)} MB grown, ${(engine.heapBytes() / bytes.length).toFixed(1)} x input); process peak ${mb(peakRss() - rssBefore)} MB above the start`);
  const warm = [];
  for (let i = 0; i < rounds; i++) {
    for (const e of entries) if (e.file) engine.call('store_release', { handle: e.file.handle });
    start = process.hrtime.bigint();
    ({ entries } = engine.intakeFiles(files));
    warm.push(secondsSince(start));
  }
  if (rounds > 0) {
    console.log(`intake warm    ${(megabytes / median(warm)).toFixed(0)} MB/s median (${rounds} rounds, ${(median(warm) * 1e3).toFixed(0)} ms); heap ${mb(engine.heapBytes())} MB after them`);
  }
}

// A fresh engine warmed as the engine worker warms it while the page waits for
// the user (six rounds of the warm-up over eight copies of the sample files).
{
  const engine = await freshEngine();
  for (let round = 0; round < 6; round++) engine.call('warm_up', { copies: 8 });
  const start = process.hrtime.bigint();
  engine.intakeFiles(files);
  const seconds = secondsSince(start);
  console.log(`intake warmed  ${(megabytes / seconds).toFixed(0)} MB/s (${(seconds * 1e3).toFixed(0)} ms; a fresh engine after the worker's warm-up)`);
}

// The parse batch with the entry handed over as JSON, in a fresh engine.
if (json) {
  const engine = await freshEngine();
  const start = process.hrtime.bigint();
  const { entries, taken } = engine.parseFiles(files);
  const seconds = secondsSince(start);
  const note = entries[0].type === 'error' ? `, ${entries[0].message}` : `, ${mb(taken)} MB handed over`;
  console.log(`as JSON cold   ${(megabytes / seconds).toFixed(0)} MB/s (${(seconds * 1e3).toFixed(0)} ms: batch, entry taken, JSON.parse${note}); wasm heap ${mb(engine.heapBytes())} MB`);
}

// The parse alone in two fresh engines: one heap grows as the records are made,
// the other is grown to the batch's size first.
async function countsOnly(growFirst) {
  const e = await freshEngine();
  if (growFirst) e.module._free(e.module._malloc(bytes.length * 4));
  const s = process.hrtime.bigint();
  const counts = JSON.parse(new TextDecoder().decode(e.call('parse835_counts', { name: 'bench.835', fileId: 'r1' }, bytes)));
  return { seconds: secondsSince(s), counts };
}
const stepwise = await countsOnly(false);
const ahead = await countsOnly(true);
console.log(`parse alone    cold ${(megabytes / stepwise.seconds).toFixed(0)} MB/s with the heap grown step by step, ${(megabytes / ahead.seconds).toFixed(0)} MB/s with it grown first`);
