// The WebAssembly engine in Node for the benchmarks, called as the facade calls
// it: arguments as JSON text and a payload copied in, the answer's body copied
// out and the response released; a failure raises its text. `freshEngine` adds
// the page's two roads for a batch of files: the engine worker's intake (files
// kept in the engine, summaries answered) and the parse batch whose entries are
// taken one at a time and read with JSON.parse.
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
// The engine's ES module reads __dirname when it runs under Node.
globalThis.__dirname ??= resolve(here, '../desktop/src/engine/wasm');
const { default: createQvEngine } = await import('../desktop/src/engine/wasm/qv_engine.mjs');
const { fflateCodec } = await import('../desktop/src/engine/wasm/codec.mjs');

const encoder = new TextEncoder();
export const decoder = new TextDecoder();

export async function openEngine() {
  const m = await createQvEngine({ qvCodec: fflateCodec });
  /** Calls `qv_<entry>` and returns the answer's body as bytes. */
  function call(entry, args, payload) {
    const a = encoder.encode(JSON.stringify(args));
    const argsPtr = m._malloc(a.length) >>> 0;
    m.HEAPU8.set(a, argsPtr);
    const payloadPtr = payload ? m._malloc(payload.length) >>> 0 : 0;
    if (payload && !payloadPtr) throw new Error(`${entry}: out of memory`);
    if (payload) m.HEAPU8.set(payload, payloadPtr);
    const response = m[`_qv_${entry}`](argsPtr, a.length, payloadPtr, payload ? payload.length : 0) >>> 0;
    const status = m._qv_response_status(response);
    const data = m._qv_response_data(response) >>> 0;
    const body = m.HEAPU8.slice(data, data + (m._qv_response_size(response) >>> 0));
    m._qv_response_free(response);
    m._free(argsPtr);
    if (payloadPtr) m._free(payloadPtr);
    if (status !== 0) throw new Error(`${entry}: ${decoder.decode(body)}`);
    return body;
  }
  return { module: m, call };
}

/** The files' bytes one after the other, and the batch's list of names and sizes. */
function batchOf(files) {
  const payload = new Uint8Array(files.reduce((sum, f) => sum + f.bytes.length, 0));
  let at = 0;
  for (const f of files) {
    payload.set(f.bytes, at);
    at += f.bytes.length;
  }
  return { payload, args: { files: files.map((f) => ({ name: f.name, size: f.bytes.length })) } };
}

/** A fresh engine instance: its own module, heap and file-id counter. */
export async function freshEngine() {
  const { module: m, call } = await openEngine();

  /** The engine worker's road: one call keeps the files in the engine and answers their summaries. */
  function intakeFiles(files) {
    const { payload, args } = batchOf(files);
    const body = call('intake_files', args, payload);
    return { entries: JSON.parse(decoder.decode(body)), taken: body.length };
  }

  /** The parse batch's road: every entry taken and read with JSON.parse. */
  function parseFiles(files) {
    const { payload, args } = batchOf(files);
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

  return { module: m, call, intakeFiles, parseFiles, heapBytes: () => m.HEAPU8.length };
}

/** Seconds since `start` (process.hrtime.bigint()). */
export const secondsSince = (start) => Number(process.hrtime.bigint() - start) / 1e9;

/** The process's peak resident memory so far, in bytes. */
export const peakRss = () => process.resourceUsage().maxRSS * 1024;

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
