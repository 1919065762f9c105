// The raw deflate codec that the WebAssembly engine imports (deflate.lib.js):
// fflate, synchronous, level 6 when compressing.
import { Inflate, deflateSync } from 'fflate';

export interface QvCodec {
  /** The inflated bytes, or null as soon as they would exceed `limit`; throws for damaged data. */
  inflateRaw(data: Uint8Array, limit: number): Uint8Array | null;
  deflateRaw(data: Uint8Array): Uint8Array;
}

// Input is fed in slices so that output beyond the limit is noticed early
// instead of after the whole (possibly enormous) result was built.
const SLICE = 32 * 1024;

class OverLimit extends Error {}

export const fflateCodec: QvCodec = {
  inflateRaw(data, limit) {
    const chunks: Uint8Array[] = [];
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
    if (chunks.length === 1) return chunks[0]!;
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
