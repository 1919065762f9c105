// Types of the module that Emscripten generates from the engine (qv_engine.mjs).
export interface QvModule {
  HEAPU8: Uint8Array;
  _malloc(size: number): number;
  _free(pointer: number): void;
  [entry: `_qv_${string}`]: (...args: number[]) => number;
}

declare function createQvEngine(options?: Record<string, unknown>): Promise<QvModule>;
export default createQvEngine;
