// The one place that talks to the WebAssembly engine: it copies arguments in,
// calls a `qv_` export, copies the response out and releases it.
import type { QvModule } from '../wasm/qv_engine.mjs';
import type { AnswerOf, ByteCalls, CallInput, EngineEntry, EntryArgs, EntryPayload, JsonEntry, TextCalls } from './calls';
import { EngineError } from './errors';

/** A text, bytes, or several byte buffers that the engine reads as one payload. */
export type Payload = Uint8Array | readonly Uint8Array[] | string | undefined;

const encoder = new TextEncoder();
// A text the engine answers is passed on whole: a leading byte-order mark (which
// the CSV exports start with) is kept, not eaten by the decoder.
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

/** The arguments as JSON; what JSON cannot carry (a cycle, a BigInt) is the caller's mistake. */
function argumentsText(args: unknown): string {
  try {
    return JSON.stringify(args);
  } catch (error) {
    throw new EngineError('ArgumentError', `arguments cannot be written as JSON: ${(error as Error).message}`);
  }
}

/** Whether the value is a payload the engine reads: a text, bytes, or a list of byte buffers. */
function isPayload(value: unknown): value is Payload {
  return (
    value === undefined ||
    typeof value === 'string' ||
    value instanceof Uint8Array ||
    (Array.isArray(value) && value.every((chunk) => chunk instanceof Uint8Array))
  );
}

/** The pieces of an answer joined into one buffer (the body last). */
function joined(pieces: readonly Uint8Array[], body: Uint8Array): Uint8Array {
  if (!pieces.length) return body.slice();
  const out = new Uint8Array(pieces.reduce((sum, piece) => sum + piece.byteLength, body.byteLength));
  let at = 0;
  for (const piece of pieces) {
    out.set(piece, at);
    at += piece.byteLength;
  }
  out.set(body, at);
  return out;
}

export class EngineCore {
  constructor(readonly module: QvModule) {}

  /**
   * Calls `qv_<entry>` and returns the response body as bytes. A large answer
   * (an export) arrives in pieces while the engine writes it, so the engine's
   * memory never holds it whole; they are joined here.
   */
  bytes<E extends keyof ByteCalls>(entry: E, ...[args, payload]: CallInput<E>): Uint8Array {
    const pieces: Uint8Array[] = [];
    this.module.qvAnswerPieces = pieces;
    try {
      return this.call(entry, args, payload, (body) => joined(pieces, body));
    } finally {
      this.module.qvAnswerPieces = undefined;
    }
  }

  /**
   * Calls `qv_<entry>` and hands its response body on in pieces, each a
   * buffer of its own, while the engine writes it, the body last; answers the
   * size of the whole. Nothing is joined.
   */
  pieces<E extends keyof ByteCalls>(onPiece: (piece: Uint8Array) => void, entry: E, ...[args, payload]: CallInput<E>): number {
    let size = 0;
    const handOn = (piece: Uint8Array) => {
      size += piece.byteLength;
      onPiece(piece);
    };
    this.module.qvAnswerPieces = { push: handOn };
    try {
      return this.call(entry, args, payload, (body) => {
        if (body.byteLength) handOn(body.slice());
        return size;
      });
    } finally {
      this.module.qvAnswerPieces = undefined;
    }
  }

  /**
   * Calls `qv_<entry>` and hands the response body to `use` as a view into the
   * engine's memory, valid only until `use` returns (no copy is made).
   */
  read<E extends EngineEntry, T>(entry: E, args: EntryArgs<E>, payload: EntryPayload<E>, use: (body: Uint8Array) => T): T {
    return this.call(entry, args, payload, use);
  }

  private call<T>(entry: EngineEntry, args: unknown, payload: Payload, use: (body: Uint8Array) => T): T {
    const m = this.module;
    const fn = m[`_qv_${entry}`];
    if (typeof fn !== 'function') throw new EngineError('Error', `engine has no entry qv_${entry}`);
    const [argsPtr, argsLen] = this.copyIn(args === undefined ? undefined : argumentsText(args));
    let payloadPtr = 0;
    let payloadLen = 0;
    try {
      [payloadPtr, payloadLen] = this.copyIn(payload);
      const response = fn(argsPtr, argsLen, payloadPtr, payloadLen) >>> 0;
      if (response === 0) throw new EngineError('Error', 'out of memory');
      try {
        const status = m._qv_response_status!(response);
        const data = m._qv_response_data!(response) >>> 0;
        const size = m._qv_response_size!(response) >>> 0;
        const body = m.HEAPU8.subarray(data, data + size);
        if (status !== 0) {
          const failure = JSON.parse(decoder.decode(body)) as { name: string; message: string };
          throw new EngineError(failure.name, failure.message);
        }
        return use(body);
      } finally {
        m._qv_response_free!(response);
      }
    } finally {
      if (argsPtr) m._free(argsPtr);
      if (payloadPtr) m._free(payloadPtr);
    }
  }

  /** Calls `qv_<entry>` and parses its JSON response. */
  json<E extends JsonEntry>(entry: E, ...[args, payload]: CallInput<E>): AnswerOf<E> {
    return JSON.parse(this.call(entry, args, payload, (body) => decoder.decode(body))) as AnswerOf<E>;
  }

  /** Calls `qv_<entry>` and answers its response as text (also a JSON entry's, unparsed). */
  text<E extends keyof TextCalls | JsonEntry>(entry: E, ...[args, payload]: CallInput<E>): string {
    return this.call(entry, args, payload, (body) => decoder.decode(body));
  }

  private copyIn(value: Payload): [number, number] {
    // The facade's callers are typed, but plain JavaScript reaches it too.
    if (!isPayload(value)) throw new EngineError('ArgumentError', 'the payload must be a text or bytes');
    if (value === undefined) return [0, 0];
    const m = this.module;
    if (typeof value === 'string') {
      // Encode straight into engine memory: at most 3 bytes per UTF-16 unit.
      const capacity = value.length * 3 + 1;
      const ptr = m._malloc(capacity) >>> 0;
      if (ptr === 0) throw new EngineError('Error', 'out of memory');
      const { written } = encoder.encodeInto(value, m.HEAPU8.subarray(ptr, ptr + capacity));
      return [ptr, written];
    }
    const chunks: readonly Uint8Array[] = value instanceof Uint8Array ? [value] : value;
    const total = chunks.reduce((sum, chunk) => sum + chunk.byteLength, 0);
    const ptr = m._malloc(Math.max(1, total)) >>> 0;
    if (ptr === 0) throw new EngineError('Error', 'out of memory');
    let at = ptr;
    for (const chunk of chunks) {
      m.HEAPU8.set(chunk, at);
      at += chunk.byteLength;
    }
    return [ptr, total];
  }
}
