// What the engine worker serves: the shape of the engine facade, its calls and
// its values, over comlink. One engine instance keeps every file, the
// isolation, the latest analysis and the redactor; the page's asynchronous
// facade (async_engine.ts) calls it.
import * as Comlink from 'comlink';
import { loadEngine } from './index';
import { buffersIn, callMember, describe, readMember, type MemberPath, type Shape } from './remote';

// Answers carry their byte buffers over (exports are handed on, not copied).
const handOver = <T>(value: T): T => {
  const buffers = buffersIn(value);
  return buffers.length ? Comlink.transfer(value, buffers) : value;
};

export const engineService = {
  async shape(): Promise<Shape> {
    return describe(await loadEngine());
  },
  // Each argument comes on its own, so that a callback (a progress report)
  // arrives as a proxy that posts back to the page.
  async call(path: MemberPath, ...args: unknown[]): Promise<unknown> {
    try {
      return handOver(await callMember(await loadEngine(), path, args));
    } finally {
      for (const arg of args)
        if (typeof arg === 'function') (arg as Comlink.Remote<() => void>)[Comlink.releaseProxy]();
    }
  },
  async read(path: MemberPath): Promise<unknown> {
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
