// What the engine worker serves: the shape of the engine facade, its calls and
// its values, over comlink. One engine instance keeps every file, the
// isolation, the latest analysis and the redactor; the page's asynchronous
// facade (async_engine.ts) calls it. Once the engine traps (a WebAssembly
// RuntimeError, in a call or in its warm-up) its memory is not trusted again:
// nothing more runs on it, and the page is told so that it replaces the worker.
import * as Comlink from 'comlink';
import { isEngineTrap, loadEngine, type Engine } from '../facade/index';
import { buffersIn, callMember, describe, readMember, type MemberPath, type Shape } from './remote';

// Answers carry their byte buffers over (exports are handed on, not copied).
const handOver = <T>(value: T): T => {
  const buffers = buffersIn(value);
  return buffers.length ? Comlink.transfer(value, buffers) : value;
};

// The page is taken to be waiting for the user once nothing it asked is being
// served and it asked nothing for this long.
const QUIET_MS = 150;
// Rounds of the warm-up (each a few copies of the sample files), run one task
// apart so that a call from the page is never held up by more than one.
const WARM_UP_ROUNDS = 6;

/** The service over one engine instance (`load` answers it, the same one every time), and the warm-up of that engine. */
export function engineServiceOf(load: () => Promise<Engine> = loadEngine) {
  // When the page last asked something or was last answered (performance.now()),
  // and how many of its calls and reads are being served.
  let lastAsked = 0;
  let serving = 0;
  // The engine's first trap, and its message for whoever waits for it.
  let fault: Error | null = null;
  let tellFault: (message: string) => void = () => {};
  const faulted = new Promise<string>((tell) => (tellFault = tell));
  const trapped = (error: unknown) => {
    if (fault || !isEngineTrap(error)) return;
    fault = error;
    tellFault(error.message);
  };

  /** Serves one call or read of the page, counted as busy from its start to its answer. */
  async function served<T>(work: () => Promise<T>): Promise<T> {
    // A trapped engine runs nothing more: every call answers its trap.
    if (fault) throw fault;
    lastAsked = performance.now();
    serving += 1;
    try {
      return await work();
    } catch (error) {
      trapped(error);
      throw error;
    } finally {
      serving -= 1;
      lastAsked = performance.now();
    }
  }

  const service = {
    async shape(): Promise<Shape> {
      return describe(await load());
    },
    // Each argument comes on its own, so that a callback (a progress report)
    // arrives as a proxy that posts back to the page.
    call(path: MemberPath, ...args: unknown[]): Promise<unknown> {
      return served(async () => {
        // What the engine hands a callback (an export's pieces) goes over, not copied.
        const handedOn = args.map((arg) =>
          typeof arg === 'function' ? (...values: unknown[]) => (arg as (...v: unknown[]) => unknown)(...values.map(handOver)) : arg,
        );
        try {
          return handOver(await callMember(await load(), path, handedOn));
        } finally {
          for (const arg of args)
            if (typeof arg === 'function') (arg as Comlink.Remote<() => void>)[Comlink.releaseProxy]();
        }
      });
    },
    read(path: MemberPath): Promise<unknown> {
      return served(async () => readMember(await load(), path));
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
    /** Answers the message of the engine's trap once it traps (never while it runs as it should). */
    fault(): Promise<string> {
      return faulted;
    },
  };

  /**
   * Warms the fresh engine (`warmUp`) while the page waits for the user: a
   * round runs whenever the page is quiet (nothing of its being served,
   * nothing asked for a moment), so the rounds pause while the page's own work
   * runs, which they would only slow, and go on when it is done, until all
   * have run. A trap ends the warm-up and is told like a call's.
   */
  async function warmWhenIdle(): Promise<void> {
    const engine = await load();
    const pause = (ms: number) => new Promise((done) => setTimeout(done, ms));
    for (let round = 0; round < WARM_UP_ROUNDS && !fault; ) {
      const quiet = performance.now() - lastAsked;
      if (serving || quiet < QUIET_MS) {
        await pause(serving ? QUIET_MS : QUIET_MS - quiet);
        continue;
      }
      try {
        engine.warmUp();
      } catch (error) {
        trapped(error);
        throw error;
      }
      round += 1;
      await pause(0);
    }
  }

  return { service, warmWhenIdle };
}

export type EngineService = ReturnType<typeof engineServiceOf>['service'];

// The engine worker's own service, over the engine instance of its module.
const own = engineServiceOf();
export const engineService: EngineService = own.service;
export const warmWhenIdle = own.warmWhenIdle;

export function serveEngine(endpoint: Comlink.Endpoint, service: EngineService = engineService): void {
  Comlink.expose(service, endpoint);
}
