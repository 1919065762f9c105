// What the engine worker serves: the shape of the engine facade, its calls and
// its values, over comlink. One engine instance keeps every file, the
// isolation, the latest analysis and the redactor; the page's asynchronous
// facade (async_engine.ts) calls it.
import * as Comlink from 'comlink';
import { loadEngine } from '../facade/index';
import { buffersIn, callMember, describe, readMember, type MemberPath, type Shape } from './remote';

// Answers carry their byte buffers over (exports are handed on, not copied).
const handOver = <T>(value: T): T => {
  const buffers = buffersIn(value);
  return buffers.length ? Comlink.transfer(value, buffers) : value;
};

// When the page last asked something (performance.now()).
let lastAsked = 0;

export const engineService = {
  async shape(): Promise<Shape> {
    return describe(await loadEngine());
  },
  // Each argument comes on its own, so that a callback (a progress report)
  // arrives as a proxy that posts back to the page.
  async call(path: MemberPath, ...args: unknown[]): Promise<unknown> {
    lastAsked = performance.now();
    // What the engine hands a callback (an export's pieces) goes over, not copied.
    const handedOn = args.map((arg) =>
      typeof arg === 'function' ? (...values: unknown[]) => (arg as (...v: unknown[]) => unknown)(...values.map(handOver)) : arg,
    );
    try {
      return handOver(await callMember(await loadEngine(), path, handedOn));
    } finally {
      for (const arg of args)
        if (typeof arg === 'function') (arg as Comlink.Remote<() => void>)[Comlink.releaseProxy]();
    }
  },
  async read(path: MemberPath): Promise<unknown> {
    lastAsked = performance.now();
    return readMember(await loadEngine(), path);
  },
  /**
   * Takes the lock of this name and holds it for as long as the worker lives:
   * a lock is let go only when its holder ends, never while it is busy, so the
   * page, asking for the same lock, learns when the worker is gone however it
   * ended. Answers once the lock is held; false where there are no locks.
   */
  holdLock(name: string): Promise<boolean> {
    const locks = (globalThis as { navigator?: { locks?: LockManager } }).navigator?.locks;
    if (!locks) return Promise.resolve(false);
    return new Promise((held) => {
      locks
        .request(name, () => {
          held(true);
          return new Promise<never>(() => {});
        })
        .catch(() => held(false));
    });
  },
};

export type EngineService = typeof engineService;

export function serveEngine(endpoint: Comlink.Endpoint): void {
  Comlink.expose(engineService, endpoint);
}

// The page is taken to be waiting for the user once it asked nothing for this long.
const QUIET_MS = 150;
// Rounds of the warm-up (each a few copies of the sample files), run one task
// apart so that a call from the page is never held up by more than one.
const WARM_UP_ROUNDS = 6;

/**
 * Warms a fresh engine (`warmUp`) while the page waits for the user: the
 * rounds start once the page has asked nothing for a moment, and stop when it
 * asks something meanwhile (its own work warms the engine from then on).
 */
export async function warmWhenIdle(): Promise<void> {
  const engine = await loadEngine();
  const pause = (ms: number) => new Promise((done) => setTimeout(done, ms));
  let quiet;
  while ((quiet = performance.now() - lastAsked) < QUIET_MS) await pause(QUIET_MS - quiet);
  const started = lastAsked;
  for (let round = 0; round < WARM_UP_ROUNDS && lastAsked === started; round++) {
    engine.warmUp();
    await pause(0);
  }
}
