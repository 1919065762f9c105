// parseFiles throughput through the WebAssembly build in Node, on the zip of
// 200 835 files that the native benchmark wrote: the batch in the engine (zip
// inflated by the facade's fflate codec), then every entry taken as the facade
// takes it, and read with JSON.parse as the page does.
//
//   node bench/parse_files_bench_wasm.mjs <eras.zip> [rounds]
import { readFileSync } from 'node:fs';
import { openEngine } from './wasm_engine.mjs';

const [path, roundsText] = process.argv.slice(2);
if (!path) {
  console.error('usage: node bench/parse_files_bench_wasm.mjs <eras.zip> [rounds]');
  process.exit(2);
}
const rounds = Number(roundsText ?? 5);
const zip = readFileSync(path);
const { module: m, call } = await openEngine();
const decoder = new TextDecoder();

function parseFiles() {
  const { count } = JSON.parse(decoder.decode(call('parse_files', { files: [{ name: 'eras.zip', size: zip.length }] }, zip)));
  const afterBatch = process.hrtime.bigint();
  let bytes = 0;
  let remits = 0;
  let expanded = 0;
  for (let index = 0; index < count; index++) {
    const body = call('parse_files_take', { index });
    bytes += body.length;
    const jsonLength = new DataView(body.buffer, body.byteOffset).getUint32(0, true);
    const entry = JSON.parse(decoder.decode(body.subarray(4, 4 + jsonLength)));
    if (entry.type === '835') {
      remits++;
      expanded += entry.file.size;
    }
  }
  return { afterBatch, bytes, remits, expanded };
}

parseFiles();
const batch = [];
const total = [];
let last;
for (let i = 0; i < rounds; i++) {
  const start = process.hrtime.bigint();
  last = parseFiles();
  const end = process.hrtime.bigint();
  batch.push(Number(last.afterBatch - start) / 1e9);
  total.push(Number(end - start) / 1e9);
}
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const megabytes = last.expanded / 1e6;
console.log(`input          zip of ${last.remits} 835 files, ${megabytes.toFixed(1)} MB (${(zip.length / 1e6).toFixed(1)} MB compressed)`);
console.log(
  `parseFiles     ${(megabytes / median(batch)).toFixed(0)} MB/s, ${(last.remits / median(batch)).toFixed(0)} files/s median ` +
    `(${rounds} rounds, ${(median(batch) * 1e3).toFixed(1)} ms)`,
);
console.log(
  `with entries   ${(megabytes / median(total)).toFixed(0)} MB/s, ${(last.remits / median(total)).toFixed(0)} files/s median ` +
    `(${(median(total) * 1e3).toFixed(1)} ms; ${(last.bytes / 1e6).toFixed(1)} MB taken and read with JSON.parse)`,
);
console.log(`wasm memory    ${(m.HEAPU8.length / 1e6).toFixed(0)} MB heap (it only grows)`);
