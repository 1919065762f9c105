// One large 835 through the WebAssembly build in Node, along the page's path:
// the parse batch, then its entry taken and read with JSON.parse. The first
// batch runs in a fresh engine (cold, as a user's first file); the rounds
// after it are warm. Also the engine's parse alone (counts only), cold, with
// its heap grown step by step and grown ahead, to show what sizing it first saves.
//
//   node bench/remit_bench_wasm.mjs <file.835> [rounds]
import { readFileSync } from 'node:fs';
import { freshEngine, median, peakRss, secondsSince } from './wasm_engine.mjs';

const [path, roundsText] = process.argv.slice(2);
if (!path) {
  console.error('usage: node bench/remit_bench_wasm.mjs <file.835> [rounds]');
  process.exit(2);
}
const rounds = Number(roundsText ?? 5);
const bytes = readFileSync(path);
const megabytes = bytes.length / 1e6;
const files = [{ name: 'bench.835', bytes }];
const rssBefore = peakRss();

const engine = await freshEngine();
let start = process.hrtime.bigint();
const { entries, taken } = engine.parseFiles(files);
const cold = secondsSince(start);
const [entry] = entries;
if (entry.type !== '835') console.log(`entry          ${entry.type}: ${entry.message}`);
const coldHeap = engine.heapBytes();
const coldRss = peakRss() - rssBefore;
const warm = [];
for (let i = 0; i < rounds; i++) {
  start = process.hrtime.bigint();
  engine.parseFiles(files);
  warm.push(secondsSince(start));
}

// The parse alone in two fresh engines: one heap grows as the records are made,
// the other is grown to the batch's size first.
async function countsOnly(growFirst) {
  const e = await freshEngine();
  if (growFirst) e.module._free(e.module._malloc(bytes.length * 8));
  const s = process.hrtime.bigint();
  const counts = JSON.parse(new TextDecoder().decode(e.call('parse835_counts', { name: 'bench.835', fileId: 'r1' }, bytes)));
  return { seconds: secondsSince(s), counts };
}
console.log(`input          ${megabytes.toFixed(1)} MB`);
console.log(`page path cold ${(megabytes / cold).toFixed(0)} MB/s (${(cold * 1e3).toFixed(0)} ms: batch, entry taken, JSON.parse; ${(taken / 1e6).toFixed(0)} MB handed over)`);
if (rounds > 0) {
  console.log(`page path warm ${(megabytes / median(warm)).toFixed(0)} MB/s median (${rounds} rounds, ${(median(warm) * 1e3).toFixed(0)} ms)`);
}
console.log(`memory         wasm heap ${(coldHeap / 1e6).toFixed(0)} MB (${(coldHeap / bytes.length).toFixed(1)} x input); process peak ${(coldRss / 1e6).toFixed(0)} MB above the start (${(coldRss / bytes.length).toFixed(1)} x input)`);
const stepwise = await countsOnly(false);
const ahead = await countsOnly(true);
console.log(`parse alone    ${stepwise.counts.claims} claims, ${stepwise.counts.serviceLines} service lines; cold ${(megabytes / stepwise.seconds).toFixed(0)} MB/s with the heap grown step by step, ${(megabytes / ahead.seconds).toFixed(0)} MB/s with it grown first`);
