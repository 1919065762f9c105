// parse835 throughput through the WebAssembly build in Node: the file is copied
// into engine memory once, then qv_parse835_counts parses it and answers with
// counts only, so that writing JSON is not what is measured.
//
//   node bench/remit_bench_wasm.mjs <file.835> [rounds]
import { readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
// The engine's ES module reads __dirname when it runs under Node.
globalThis.__dirname ??= resolve(here, '../desktop/src/engine/wasm');
const { default: createQvEngine } = await import('../desktop/src/engine/wasm/qv_engine.mjs');

const [path, roundsText] = process.argv.slice(2);
if (!path) {
  console.error('usage: node bench/remit_bench_wasm.mjs <file.835> [rounds]');
  process.exit(2);
}
const rounds = Number(roundsText ?? 15);
const bytes = readFileSync(path);
const m = await createQvEngine();

const args = new TextEncoder().encode(JSON.stringify({ name: 'bench.835', fileId: 'r1', size: bytes.length }));
const argsPtr = m._malloc(args.length) >>> 0;
m.HEAPU8.set(args, argsPtr);
const payloadPtr = m._malloc(bytes.length) >>> 0;
m.HEAPU8.set(bytes, payloadPtr);

function parseOnce() {
  const response = m._qv_parse835_counts(argsPtr, args.length, payloadPtr, bytes.length) >>> 0;
  const status = m._qv_response_status(response);
  const data = m._qv_response_data(response) >>> 0;
  const size = m._qv_response_size(response) >>> 0;
  const body = new TextDecoder().decode(m.HEAPU8.subarray(data, data + size));
  m._qv_response_free(response);
  if (status !== 0) throw new Error(body);
  return JSON.parse(body);
}

const counts = parseOnce();
const seconds = [];
for (let i = 0; i < rounds; i++) {
  const start = process.hrtime.bigint();
  parseOnce();
  seconds.push(Number(process.hrtime.bigint() - start) / 1e9);
}
seconds.sort((a, b) => a - b);
const megabytes = bytes.length / 1e6;
const median = seconds[Math.floor(seconds.length / 2)];
console.log(
  `input          ${megabytes.toFixed(1)} MB, ${counts.segments} segments, ${counts.claims} claims, ` +
    `${counts.serviceLines} service lines, ${counts.issues} issues`,
);
console.log(
  `parse835 wasm  ${(megabytes / median).toFixed(0)} MB/s median, ${(megabytes / seconds[0]).toFixed(0)} MB/s best ` +
    `(${rounds} rounds, ${(median * 1e3).toFixed(1)} ms median)`,
);
console.log(`wasm memory    ${(m.HEAPU8.length / bytes.length).toFixed(2)} x input (the heap only grows)`);
