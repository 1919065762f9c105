// Types of the module that Emscripten generates from the engine (qv_engine.mjs).
export interface QvModule {
  HEAPU8: Uint8Array;
  _malloc(size: number): number;
  _free(pointer: number): void;
  /** While set, the pieces of the current call's answer are pushed to it (answer.lib.js). */
  qvAnswerPieces?: { push(piece: Uint8Array): unknown };
  [entry: `_qv_${string}`]: (...args: number[]) => number;
}

declare function createQvEngine(options?: Record<string, unknown>): Promise<QvModule>;
export default createQvEngine;
