// parseFiles through the WebAssembly build in Node, on the zip of 200 835
// files that the native benchmark wrote, along the page's path: the batch in
// the engine (zip inflated by the facade's codec), then every entry taken as
// the facade takes it and read with JSON.parse. The first batch runs in a
// fresh engine (cold); the rounds after it are warm.
//
//   node bench/parse_files_bench_wasm.mjs <eras.zip> [rounds]
import { readFileSync } from 'node:fs';
import { freshEngine, median, peakRss, secondsSince } from './wasm_engine.mjs';

const [path, roundsText] = process.argv.slice(2);
if (!path) {
  console.error('usage: node bench/parse_files_bench_wasm.mjs <eras.zip> [rounds]');
  process.exit(2);
}
const rounds = Number(roundsText ?? 5);
const zip = readFileSync(path);
const files = [{ name: 'eras.zip', bytes: zip }];
const rssBefore = peakRss();

const engine = await freshEngine();
function timed() {
  const start = process.hrtime.bigint();
  const result = engine.parseFiles(files);
  return { seconds: secondsSince(start), ...result };
}
const cold = timed();
const warm = [];
for (let i = 0; i < rounds; i++) warm.push(timed().seconds);

const remits = cold.entries.filter((e) => e.type === '835');
const megabytes = remits.reduce((sum, e) => sum + e.file.size, 0) / 1e6;
console.log(`input          zip of ${remits.length} 835 files, ${megabytes.toFixed(1)} MB (${(zip.length / 1e6).toFixed(1)} MB compressed)`);
console.log(`page path cold ${(megabytes / cold.seconds).toFixed(0)} MB/s, ${(remits.length / cold.seconds).toFixed(0)} files/s (${(cold.seconds * 1e3).toFixed(0)} ms; ${(cold.taken / 1e6).toFixed(0)} MB handed over and read with JSON.parse)`);
if (rounds > 0) {
  console.log(`page path warm ${(megabytes / median(warm)).toFixed(0)} MB/s, ${(remits.length / median(warm)).toFixed(0)} files/s median (${rounds} rounds, ${(median(warm) * 1e3).toFixed(0)} ms)`);
}
console.log(`memory         wasm heap ${(engine.heapBytes() / 1e6).toFixed(0)} MB; process peak ${((peakRss() - rssBefore) / 1e6).toFixed(0)} MB above the start`);
