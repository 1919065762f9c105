// Types of codec.mjs.
export interface QvCodec {
  /** The inflated bytes, or null as soon as they would exceed `limit`; throws for damaged data. */
  inflateRaw(data: Uint8Array, limit: number): Uint8Array | null;
  deflateRaw(data: Uint8Array): Uint8Array;
}

export declare const fflateCodec: QvCodec;
