// The engine worker's WebAssembly memory, read from outside the page: a hook
// put before the worker's script (`hookEngineMemory`, for a Playwright page or
// browser context) notes every WebAssembly memory instantiated in the worker,
// and `wasmBytes` answers their size. The browser tests and the benchmarks
// use it; the page itself has no such hook.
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

/** Whether a script's path is the engine worker's. */
export const isEngineWorkerScript = (path) => /\/engine\.worker[^/]*\.js$/.test(path);

/** Serves the engine worker's script with the hook before it, in a page or a browser context. */
export function hookEngineMemory(pageOrContext) {
  return pageOrContext.route(
    (url) => isEngineWorkerScript(url.pathname),
    async (route) => {
      const response = await route.fetch();
      await route.fulfill({ response, body: WASM_MEMORY_HOOK + (await response.text()) });
    },
  );
}

/** The page's engine workers, oldest first. */
export const engineWorkers = (page) => page.workers().filter((worker) => isEngineWorkerScript(new URL(worker.url()).pathname));

/** The worker's WebAssembly memory in bytes: 0 until its engine is loaded, null once the worker is gone. */
export function wasmBytes(worker) {
  return worker.evaluate(() => self.__qvWasmBytes?.() ?? 0).catch(() => null);
}
