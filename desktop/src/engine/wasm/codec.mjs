// The raw deflate codec that the WebAssembly engine imports (deflate.lib.js):
// fflate, synchronous, level 6 when compressing. Plain JavaScript (typed by
// codec.d.mts) so that the benchmarks in Node load the same codec as the page.
import { Deflate, Inflate, deflateSync } from 'fflate';

// Input is fed in slices so that output beyond the limit is noticed early
// instead of after the whole (possibly enormous) result was built. fflate
// inflates all of a slice before it hands the output over, and one byte of a
// deflate stream expands to at most 1032 bytes (a 258-byte match in two
// bits): near the limit the slices shrink so that no slice can carry the
// output more than about SLACK past it. A stream that expands far beyond its
// limit (an archive's entry that declares 1 KB and holds 500 MB) is so stopped
// within about SLACK of it, having inflated no more. A stream that ends at its
// limit pays for that in smaller slices, each with fflate's cost of a push:
// with this SLACK about 25 slices for a 100 KB remittance, a tenth more time
// than one slice, while a lying entry is stopped within a mebibyte.
const SLICE = 32 * 1024;
const MAX_RATIO = 1032;
const SLACK = 1024 * 1024;

class OverLimit extends Error {}

/** @param {Uint8Array[]} chunks */
function concat(chunks) {
  if (chunks.length === 1) return chunks[0];
  let total = 0;
  for (const chunk of chunks) total += chunk.length;
  const out = new Uint8Array(total);
  let offset = 0;
  for (const chunk of chunks) {
    out.set(chunk, offset);
    offset += chunk.length;
  }
  return out;
}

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
      for (let at = 0; at < data.length; ) {
        const room = limit - total;
        const end = Math.min(data.length, at + Math.min(SLICE, Math.ceil((room + SLACK) / MAX_RATIO)));
        inflater.push(data.subarray(at, end), end >= data.length);
        at = end;
      }
    } catch (error) {
      if (error instanceof OverLimit) return null;
      throw error;
    }
    return chunks;
  },
  deflateRaw(data) {
    return deflateSync(data, { level: 6 });
  },
  deflateStream() {
    /** @type {Uint8Array[]} */
    let chunks = [];
    const deflater = new Deflate({ level: 6 }, (chunk) => {
      if (chunk.length) chunks.push(chunk);
    });
    return {
      push(data, last) {
        deflater.push(data, last);
        const out = concat(chunks);
        chunks = [];
        return out;
      },
    };
  },
};
