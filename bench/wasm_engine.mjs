// The WebAssembly engine in Node for the benchmarks, called as the facade calls
// it: arguments as JSON text and a payload copied in, the answer's body copied
// out and the response released; a failure raises its text.
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
// The engine's ES module reads __dirname when it runs under Node.
globalThis.__dirname ??= resolve(here, '../desktop/src/engine/wasm');
const { default: createQvEngine } = await import('../desktop/src/engine/wasm/qv_engine.mjs');
const { fflateCodec } = await import('../desktop/src/engine/codec.mjs');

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
