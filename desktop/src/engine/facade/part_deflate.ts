// Raw deflate (level 6) of an archive's parts outside the engine, several parts
// at once: the engine writes a workbook's XML, and its parts are compressed by
// the platform's own deflate (CompressionStream) in workers of their own, each
// part one stream, so the engine's thread only writes. A part is compressed as
// gzip, whose trailer carries the CRC-32 and size that the zip headers need;
// the gzip framing is cut away, leaving the raw deflate stream. Without
// workers the parts are compressed on this thread (CompressionStream, or fflate
// where the platform has none).
import { Gzip } from 'fflate';

/** A part's raw deflate stream and what its zip headers need. */
export interface DeflatedPart {
  /** The raw deflate stream, in order. */
  chunks: Uint8Array[];
  crc: number;
  /** Bytes of the part before compression. */
  size: number;
  compressedSize: number;
}

/** Messages to a deflate worker, and its answers. */
export type DeflateRequest =
  | { op: 'open'; part: number }
  | { op: 'write'; part: number; data: Uint8Array }
  | { op: 'end'; part: number };
export type DeflateAnswer =
  | { op: 'taken'; bytes: number }
  | { op: 'done'; part: number; result: DeflatedPart }
  | { op: 'failed'; part: number; message: string };

// Flags of a gzip header (RFC 1952) that add fields after its first ten bytes.
const GZIP_FLAGS = { extra: 4, name: 8, comment: 16, headerCrc: 2 };

/** The length of a gzip member's header (RFC 1952), read from its first bytes. */
function gzipHeaderLength(head: Uint8Array): number {
  if (head.length < 10 || head[0] !== 0x1f || head[1] !== 0x8b || head[2] !== 8) throw new Error('not a gzip stream');
  const flags = head[3]!;
  let at = 10;
  if (flags & GZIP_FLAGS.extra) at += 2 + (head[at]! | (head[at + 1]! << 8));
  for (const flag of [GZIP_FLAGS.name, GZIP_FLAGS.comment])
    if (flags & flag) {
      while (head[at] !== 0) if (++at >= head.length) throw new Error('gzip header cut short');
      at += 1;
    }
  if (flags & GZIP_FLAGS.headerCrc) at += 2;
  return at;
}

/** The raw deflate stream and CRC-32 inside one gzip member, given in chunks (no copy of the stream). */
export function fromGzip(chunks: readonly Uint8Array[], size: number): DeflatedPart {
  const total = chunks.reduce((sum, chunk) => sum + chunk.byteLength, 0);
  // The header and trailer are short: read them from a copy of the ends.
  const ends = (from: number, length: number) => {
    const out = new Uint8Array(length);
    let at = 0;
    for (const chunk of chunks) {
      const start = Math.max(0, from - at);
      const end = Math.min(chunk.byteLength, from + length - at);
      if (start < end) out.set(chunk.subarray(start, end), at + start - from);
      at += chunk.byteLength;
    }
    return out;
  };
  const header = gzipHeaderLength(ends(0, Math.min(total, 1024)));
  const trailer = ends(total - 8, 8);
  const crc = new DataView(trailer.buffer).getUint32(0, true);
  if (new DataView(trailer.buffer).getUint32(4, true) !== size % 2 ** 32) throw new Error('gzip size does not match');
  const out: Uint8Array[] = [];
  let at = 0;
  for (const chunk of chunks) {
    const start = Math.max(0, header - at);
    const end = Math.min(chunk.byteLength, total - 8 - at);
    if (start < end) out.push(start === 0 && end === chunk.byteLength ? chunk : chunk.subarray(start, end));
    at += chunk.byteLength;
  }
  return { chunks: out, crc, size, compressedSize: total - 8 - header };
}

/** One part being compressed on this thread. */
export interface PartStream {
  /** Resolves once the data is taken into the compressor. */
  write(data: Uint8Array): Promise<void>;
  end(): Promise<DeflatedPart>;
}

/** A part compressed by the platform's CompressionStream (zlib's level 6). */
function nativePart(): PartStream {
  const stream = new CompressionStream('gzip');
  const writer = stream.writable.getWriter();
  const chunks: Uint8Array[] = [];
  const reader = stream.readable.getReader();
  const read = (async () => {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) return;
      chunks.push(value);
    }
  })();
  let size = 0;
  return {
    write(data) {
      size += data.byteLength;
      return writer.write(data as Uint8Array<ArrayBuffer>);
    },
    async end() {
      await writer.close();
      await read;
      return fromGzip(chunks, size);
    },
  };
}

/** A part compressed by fflate at level 6, where the platform has no CompressionStream. */
function fflatePart(): PartStream {
  const chunks: Uint8Array[] = [];
  const gzip = new Gzip({ level: 6 }, (chunk) => {
    if (chunk.length) chunks.push(chunk);
  });
  let size = 0;
  return {
    async write(data) {
      size += data.byteLength;
      gzip.push(data, false);
    },
    async end() {
      gzip.push(new Uint8Array(0), true);
      return fromGzip(chunks, size);
    },
  };
}

export const hasNativeDeflate = (): boolean => typeof CompressionStream === 'function';

export function partStream(): PartStream {
  return hasNativeDeflate() ? nativePart() : fflatePart();
}

/** Compresses the parts of one archive. */
export interface PartDeflater {
  /** Adds data to the end of a part; the buffer is handed over. */
  write(part: number, data: Uint8Array): void;
  /** Resolves when little enough written data waits to be compressed. */
  ready(): Promise<void>;
  /** Ends every part: their deflated streams, in part order. */
  finish(): Promise<DeflatedPart[]>;
  /** Stops the workers (also after a failure). */
  close(): void;
}

// Written data waiting for the compressors, at most; the writer waits beyond it.
const WAITING_BYTES = 48 << 20;

/** A worker that compresses the parts given to it, or this thread doing the same. */
interface Lane {
  send(request: DeflateRequest): void;
  close(): void;
}

/**
 * Compressors for `weights.length` parts: each part goes to one lane, the
 * parts spread over the lanes by their expected share of the work (the
 * largest first, each to the lane with the least). A lane is a worker when
 * workers can start here, else this thread.
 */
export function partDeflater(weights: readonly number[], startWorker?: () => Worker): PartDeflater {
  const results: (DeflatedPart | undefined)[] = weights.map(() => undefined);
  const done = new Map<number, (result: DeflatedPart) => void>();
  const rejects = new Set<(error: Error) => void>();
  let failure: Error | null = null;
  let waiting = 0;
  let wake: (() => void) | null = null;
  const settle = () => {
    if (wake && (waiting < WAITING_BYTES || failure)) {
      const w = wake;
      wake = null;
      w();
    }
  };
  const fail = (message: string) => {
    failure ??= new Error(`the workbook could not be compressed: ${message}`);
    for (const reject of rejects) reject(failure);
    settle();
  };
  const answer = (message: DeflateAnswer) => {
    if (message.op === 'taken') {
      waiting -= message.bytes;
      settle();
    } else if (message.op === 'done') {
      results[message.part] = message.result;
      done.get(message.part)?.(message.result);
    } else fail(message.message);
  };

  const count = startWorker ? Math.min(4, Math.max(2, (globalThis.navigator?.hardwareConcurrency ?? 2) - 1)) : 1;
  const lanes: Lane[] = [];
  for (let i = 0; i < count; i++) lanes.push(startWorker ? workerLane(startWorker, answer, fail) : threadLane(answer));
  const load = lanes.map(() => 0);
  const laneOf: number[] = [];
  for (const part of weights.map((_, i) => i).sort((a, b) => weights[b]! - weights[a]! || a - b)) {
    const lane = load.indexOf(Math.min(...load));
    laneOf[part] = lane;
    load[lane]! += weights[part]!;
  }
  weights.forEach((_, part) => lanes[laneOf[part]!]!.send({ op: 'open', part }));

  return {
    write(part, data) {
      if (failure) throw failure;
      waiting += data.byteLength;
      lanes[laneOf[part]!]!.send({ op: 'write', part, data });
    },
    ready() {
      if (failure) return Promise.reject(failure);
      if (waiting < WAITING_BYTES) return Promise.resolve();
      return new Promise<void>((resolve, reject) => {
        wake = () => (failure ? reject(failure) : resolve());
      });
    },
    async finish() {
      const all = weights.map(
        (_, part) =>
          new Promise<DeflatedPart>((resolve, reject) => {
            if (failure) return reject(failure);
            const known = results[part];
            if (known) return resolve(known);
            done.set(part, resolve);
            rejects.add(reject);
          }),
      );
      weights.forEach((_, part) => lanes[laneOf[part]!]!.send({ op: 'end', part }));
      return Promise.all(all);
    },
    close() {
      for (const lane of lanes) lane.close();
    },
  };
}

/** The parts of one lane, compressed by whoever receives the requests (a worker, or this thread). */
export function servePartRequests(post: (answer: DeflateAnswer, transfer?: Transferable[]) => void) {
  const parts = new Map<number, { stream: PartStream; queue: Promise<unknown> }>();
  return (request: DeflateRequest) => {
    if (request.op === 'open') {
      parts.set(request.part, { stream: partStream(), queue: Promise.resolve() });
      return;
    }
    const part = parts.get(request.part);
    if (!part) return post({ op: 'failed', part: request.part, message: `part ${request.part} was not opened` });
    const failed = (error: unknown) =>
      post({ op: 'failed', part: request.part, message: error instanceof Error ? error.message : String(error) });
    if (request.op === 'write') {
      const bytes = request.data.byteLength;
      part.queue = part.queue.then(() => part.stream.write(request.data)).then(() => post({ op: 'taken', bytes }), failed);
    } else {
      part.queue = part.queue
        .then(() => part.stream.end())
        .then((result) => {
          parts.delete(request.part);
          post({ op: 'done', part: request.part, result }, [...new Set(result.chunks.map((c) => c.buffer as ArrayBuffer))]);
        }, failed);
    }
  };
}

function threadLane(answer: (message: DeflateAnswer) => void): Lane {
  const serve = servePartRequests((message) => answer(message));
  return { send: serve, close() {} };
}

function workerLane(start: () => Worker, answer: (message: DeflateAnswer) => void, fail: (message: string) => void): Lane {
  const worker = start();
  worker.addEventListener('message', (event: MessageEvent<DeflateAnswer>) => answer(event.data));
  worker.addEventListener('error', (event) => fail((event as ErrorEvent).message || 'a deflate worker failed'));
  worker.addEventListener('messageerror', () => fail('a message could not be read'));
  return {
    send(request) {
      worker.postMessage(request, request.op === 'write' ? [request.data.buffer as ArrayBuffer] : []);
    },
    close: () => worker.terminate(),
  };
}
