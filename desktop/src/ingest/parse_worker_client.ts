// Starting the parsing worker from the page. Vite bundles the worker module
// because of the `new URL(..., import.meta.url)` form below.

/** The parsing worker, or undefined when this page cannot start one (the caller then parses in process). */
export function createParseWorker(): Worker | undefined {
  try {
    return new Worker(new URL('./parse.worker.ts', import.meta.url), { type: 'module', name: 'parse' });
  } catch {
    return undefined;
  }
}
