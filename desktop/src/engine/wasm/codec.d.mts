// Types of codec.mjs.
export interface QvCodec {
  /**
   * The inflated bytes in pieces, in order (the engine copies them in one by
   * one), or null as soon as they would exceed `limit` (having inflated at
   * most about 1 MiB past it); throws for damaged data.
   */
  inflateRaw(data: Uint8Array, limit: number): Uint8Array[] | null;
  deflateRaw(data: Uint8Array): Uint8Array;
  /** A raw deflate stream at level 6: each push returns the compressed bytes produced so far. */
  deflateStream(): QvDeflateStream;
}

export interface QvDeflateStream {
  /** Copies `data` before it returns; `last` ends the stream. */
  push(data: Uint8Array, last: boolean): Uint8Array;
}

export declare const fflateCodec: QvCodec;
