// Connecting the page to its engine: the engine worker when one can start, else
// the in-process road (the same engine on the page's thread). Either way the
// page gets one AsyncEngine. A worker that fails later (`error`,
// `messageerror`) or ends without a word (see `watchForEnd`) is given up: its
// pending calls reject with EngineLostError, listeners are told, and every
// later call runs in process. The files the worker held are gone with it.
// `renew` replaces the worker on purpose by a fresh one, which is no loss.
import * as Comlink from 'comlink';
import type { EngineService } from './engine_service';
import {
  buildAsyncEngine,
  buffersIn,
  callMember,
  describe,
  readMember,
  type AsyncEngine,
  type EngineRoad,
  type MemberPath,
} from './remote';

export type { AsyncEngine } from './remote';

export type EngineRoadKind = 'worker' | 'in-process';

/** A call was lost with the engine worker that was to answer it. */
export class EngineLostError extends Error {
  constructor(reason: string) {
    super(`the engine worker stopped (${reason})`);
    this.name = 'EngineLostError';
  }
}

/** A call ended on purpose: the engine worker it went to was replaced by a fresh one. */
export class EngineRenewedError extends Error {
  constructor() {
    super('the engine worker was replaced by a fresh one');
    this.name = 'EngineRenewedError';
  }
}

export interface EngineConnection {
  readonly engine: AsyncEngine;
  /** The road calls take now. */
  readonly road: EngineRoadKind;
  /** Called once when the worker is given up, with the reason. */
  onLost(listener: (reason: string) => void): () => void;
  /**
   * Replaces the engine worker by a fresh one, and with it gives all its
   * memory back to the system (a WebAssembly memory only grows): a step the
   * page takes on purpose when it holds nothing in the engine, never a loss.
   * `onRenewed` listeners are told at once (whatever the engine held is gone);
   * calls still waiting on the old worker reject with EngineRenewedError. The
   * old worker stays when no fresh one starts; in process nothing happens.
   */
  renew(): void;
  onRenewed(listener: () => void): () => void;
  /** Ends the worker. */
  close(): void;
}

export interface ConnectOptions {
  /** Starts the engine worker; undefined (or a throw) means none can start. */
  createWorker?: () => Worker | undefined;
}

export function createEngineService(): Worker | undefined {
  return new Worker(new URL('./engine.worker.ts', import.meta.url), { type: 'module', name: 'engine' });
}

function inProcessRoad(): EngineRoad {
  // Loaded on first use, so a page whose worker runs never loads the engine itself.
  const engine = () => import('../facade/index').then((m) => m.loadEngine());
  return {
    call: async (path, args) => callMember(await engine(), path, args),
    read: async (path) => readMember(await engine(), path),
  };
}

// An argument goes over as a proxy (a callback) or with its buffers transferred.
function prepare(arg: unknown): unknown {
  if (typeof arg === 'function') return Comlink.proxy(arg as (...a: unknown[]) => unknown);
  const buffers = buffersIn(arg);
  return buffers.length ? Comlink.transfer(arg, buffers) : arg;
}

/** The reason given when the worker ended without an error event. */
export const WORKER_ENDED = 'it ended without reporting an error';

/**
 * Calls `gone` once the worker has ended, however it ended: terminated,
 * closed, or stopped by the browser without an error event, when its calls
 * would never be answered. The worker holds a lock named for it for as long
 * as it lives, and the page asks for the same lock, which is granted only when
 * the holder is gone. No clock is involved: a worker busy with a long parse or
 * export, which answers nothing meanwhile, still holds its lock and is never
 * taken for lost (a ping that a busy worker cannot answer would be). Where
 * there are no locks, nothing is watched.
 */
async function watchForEnd(remote: Comlink.Remote<EngineService>, gone: () => void): Promise<void> {
  const locks = (globalThis as { navigator?: { locks?: LockManager } }).navigator?.locks;
  if (!locks) return;
  const id = typeof crypto.randomUUID === 'function' ? crypto.randomUUID() : `${Date.now()}-${Math.random()}`;
  const name = `quorvane-engine-worker-${id}`;
  if (!(await remote.holdLock(name))) return;
  await locks.request(name, () => undefined);
  gone();
}

function messageOf(event: Event): string {
  const message = (event as Partial<ErrorEvent>).message;
  if (typeof message === 'string' && message) return message;
  return event.type === 'messageerror' ? 'a message could not be read' : 'the worker failed';
}

export async function connectEngine(options: ConnectOptions = {}): Promise<EngineConnection> {
  const local = inProcessRoad();
  let worker: Worker | undefined;
  try {
    worker = (options.createWorker ?? createEngineService)();
  } catch {
    worker = undefined;
  }
  let road: EngineRoadKind = worker ? 'worker' : 'in-process';
  const listeners = new Set<(reason: string) => void>();
  const renewListeners = new Set<() => void>();
  const pending = new Set<(error: Error) => void>();
  let remote: Comlink.Remote<EngineService> | undefined;

  const giveUp = (reason: string) => {
    if (road !== 'worker') return;
    road = 'in-process';
    const error = new EngineLostError(reason);
    for (const reject of pending) reject(error);
    pending.clear();
    remote?.[Comlink.releaseProxy]();
    worker?.terminate();
    for (const listener of listeners) listener(reason);
  };
  const onFailure = (event: Event) => giveUp(messageOf(event));

  // A worker call that also ends when the worker is given up.
  const viaWorker = <T>(call: () => Promise<T>): Promise<T> =>
    new Promise<T>((resolve, reject) => {
      pending.add(reject);
      call().then(resolve, reject).finally(() => pending.delete(reject));
    });

  const workerRoad: EngineRoad = {
    call: (path: MemberPath, args: unknown[]) =>
      road === 'worker' ? viaWorker(() => remote!.call(path, ...args.map(prepare))) : local.call(path, args),
    read: (path: MemberPath) => (road === 'worker' ? viaWorker(() => remote!.read(path)) : local.read(path)),
  };

  const serve = (started: Worker) => {
    worker = started;
    started.addEventListener('error', onFailure);
    started.addEventListener('messageerror', onFailure);
    remote = Comlink.wrap<EngineService>(started);
  };
  // Only the worker still serving the page counts: one ended on purpose
  // (closed, or replaced by another) is no loss.
  const watch = () => {
    const watched = worker;
    if (road === 'worker') void watchForEnd(remote!, () => worker === watched && giveUp(WORKER_ENDED)).catch(() => {});
  };

  let shape;
  if (worker) {
    serve(worker);
    try {
      shape = await viaWorker(() => remote!.shape());
    } catch (error) {
      // The worker started but its engine did not: run in process from the start.
      giveUp(error instanceof Error ? error.message : String(error));
    }
    watch();
  }
  shape ??= describe(await import('../facade/index').then((m) => m.loadEngine()));

  return {
    engine: buildAsyncEngine(shape, workerRoad),
    get road() {
      return road;
    },
    onLost(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    renew() {
      if (road !== 'worker' || !worker) return;
      let fresh: Worker | undefined;
      try {
        fresh = (options.createWorker ?? createEngineService)();
      } catch {
        fresh = undefined;
      }
      if (!fresh) return;
      const old = worker;
      const oldRemote = remote!;
      const waiting = [...pending];
      pending.clear();
      old.removeEventListener('error', onFailure);
      old.removeEventListener('messageerror', onFailure);
      serve(fresh);
      oldRemote[Comlink.releaseProxy]();
      old.terminate();
      for (const listener of renewListeners) listener();
      const error = new EngineRenewedError();
      for (const reject of waiting) reject(error);
      // The fresh engine loads (and warms itself) now, while the page waits for the user.
      void viaWorker(() => remote!.shape()).then(watch, () => {});
    },
    onRenewed(listener) {
      renewListeners.add(listener);
      return () => renewListeners.delete(listener);
    },
    close() {
      worker?.removeEventListener('error', onFailure);
      worker?.removeEventListener('messageerror', onFailure);
      remote?.[Comlink.releaseProxy]();
      worker?.terminate();
      road = 'in-process';
    },
  };
}
