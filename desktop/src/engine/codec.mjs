// The raw deflate codec that the WebAssembly engine imports (deflate.lib.js):
// fflate, synchronous, level 6 when compressing. Plain JavaScript (typed by
// codec.d.mts) so that the benchmarks in Node load the same codec as the page.
import { Inflate, deflateSync } from 'fflate';

// Input is fed in slices so that output beyond the limit is noticed early
// instead of after the whole (possibly enormous) result was built.
const SLICE = 32 * 1024;

class OverLimit extends Error {}

/** @type {import('./codec.d.mts').QvCodec} */
export const fflateCodec = {
  inflateRaw(data, limit) {
    /** @type {Uint8Array[]} */
    const chunks = [];
    let total = 0;
    const inflater = new Inflate((chunk) => {
      total += chunk.length;
      if (total > limit) throw new OverLimit();
      if (chunk.length) chunks.push(chunk);
    });
    try {
      if (data.length === 0) inflater.push(data, true);
      for (let at = 0; at < data.length; at += SLICE) {
        inflater.push(data.subarray(at, at + SLICE), at + SLICE >= data.length);
      }
    } catch (error) {
      if (error instanceof OverLimit) return null;
      throw error;
    }
    if (chunks.length === 1) return chunks[0];
    const out = new Uint8Array(total);
    let offset = 0;
    for (const chunk of chunks) {
      out.set(chunk, offset);
      offset += chunk.length;
    }
    return out;
  },
  deflateRaw(data) {
    return deflateSync(data, { level: 6 });
  },
};
