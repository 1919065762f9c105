// The engine worker's WebAssembly memory, read from outside the page: a hook
// put before the worker's script notes every WebAssembly memory instantiated in
// the worker, and `self.__qvWasmBytes()` answers their size in bytes. The
// browser tests and the benchmarks serve it with the worker's script; the page
// itself has no such hook.
export const WASM_MEMORY_HOOK = `(() => {
  const memories = [];
  for (const name of ['instantiate', 'instantiateStreaming']) {
    const original = WebAssembly[name];
    if (typeof original !== 'function') continue;
    WebAssembly[name] = async function (...args) {
      const result = await original.apply(this, args);
      const instance = result instanceof WebAssembly.Instance ? result : result.instance;
      for (const value of Object.values(instance.exports)) if (value instanceof WebAssembly.Memory) memories.push(value);
      return result;
    };
  }
  self.__qvWasmBytes = () => memories.reduce((sum, memory) => sum + memory.buffer.byteLength, 0);
})();
`;

/** Whether a script's address is the engine worker's. */
export const isEngineWorkerScript = (url) => /\/engine\.worker[^/]*\.js(\?|$)/.test(url);
