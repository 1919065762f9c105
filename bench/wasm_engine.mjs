// The WebAssembly engine for the benchmarks in Node, called as the facade calls
// it (desktop/src/engine/core.ts and parse_batch.ts): arguments and payload
// copied in, the response copied out and released; the parse batch's entries
// taken one at a time and read with JSON.parse, as the page reads them.
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
// The engine's ES module reads __dirname when it runs under Node.
globalThis.__dirname ??= resolve(here, '../desktop/src/engine/wasm');
const { default: createQvEngine } = await import('../desktop/src/engine/wasm/qv_engine.mjs');
const { fflateCodec } = await import('../desktop/src/engine/codec.mjs');

const encoder = new TextEncoder();
const decoder = new TextDecoder();

/** A fresh engine instance: its own module, heap and file-id counter. */
export async function freshEngine() {
  const m = await createQvEngine({ qvCodec: fflateCodec });

  function copyIn(bytes) {
    const ptr = m._malloc(Math.max(1, bytes.length)) >>> 0;
    if (!ptr) throw new Error('out of memory');
    m.HEAPU8.set(bytes, ptr);
    return ptr;
  }

  function call(entry, args, payload) {
    const a = encoder.encode(JSON.stringify(args ?? {}));
    const argsPtr = copyIn(a);
    const payloadPtr = payload ? copyIn(payload) : 0;
    try {
      const response = m[`_qv_${entry}`](argsPtr, a.length, payloadPtr, payload ? payload.length : 0) >>> 0;
      if (!response) throw new Error('out of memory');
      const status = m._qv_response_status(response);
      const data = m._qv_response_data(response) >>> 0;
      const body = m.HEAPU8.slice(data, data + (m._qv_response_size(response) >>> 0));
      m._qv_response_free(response);
      if (status !== 0) throw new Error(decoder.decode(body));
      return body;
    } finally {
      m._free(argsPtr);
      if (payloadPtr) m._free(payloadPtr);
    }
  }

  /** The page's path: the batch, then every entry taken and read with JSON.parse. */
  function parseFiles(files) {
    const total = files.reduce((sum, f) => sum + f.bytes.length, 0);
    const payload = new Uint8Array(total);
    let at = 0;
    for (const f of files) {
      payload.set(f.bytes, at);
      at += f.bytes.length;
    }
    const args = { files: files.map((f) => ({ name: f.name, size: f.bytes.length })) };
    const { count, names } = JSON.parse(decoder.decode(call('parse_files', args, payload)));
    const entries = [];
    let taken = 0;
    for (let index = 0; index < count; index++) {
      try {
        const body = call('parse_files_take', { index });
        taken += body.length;
        const jsonLength = new DataView(body.buffer, body.byteOffset).getUint32(0, true);
        const entry = JSON.parse(decoder.decode(body.subarray(4, 4 + jsonLength)));
        if (entry.textLength !== undefined) entry.text = decoder.decode(body.subarray(4 + jsonLength));
        entries.push(entry);
      } catch (error) {
        entries.push({ type: 'error', name: names[index], message: `Parse failed: ${error.message}` });
      }
    }
    return { entries, taken };
  }

  return { module: m, call, parseFiles, heapBytes: () => m.HEAPU8.length };
}

/** Seconds since `start` (process.hrtime.bigint()). */
export const secondsSince = (start) => Number(process.hrtime.bigint() - start) / 1e9;

/** The process's peak resident memory so far, in bytes. */
export const peakRss = () => process.resourceUsage().maxRSS * 1024;

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
