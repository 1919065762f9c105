// Connecting the page to its engine: the engine worker when one can start, else
// the in-process road (the same engine on the page's thread). Either way the
// page gets one AsyncEngine. A worker that fails later (`error`,
// `messageerror`) or ends without a word (see `watchForEnd`) is given up: its
// pending calls reject with EngineLostError, listeners are told, and every
// later call runs in process. The files the worker held are gone with it.
// A worker is also replaced by a fresh one: on purpose (`renew`, no loss),
// after its engine trapped (its memory is not trusted again), and when the
// user restarts an engine that stopped answering (`restart`); the page hears
// which (`onRenewed`). A trap on the in-process road gives it a fresh engine.
import * as Comlink from 'comlink';
import { isEngineTrap } from '../facade/errors';
import type { Engine } from '../facade/index';
import type { EngineService } from './engine_service';
import {
  COLD_ENGINE_WORKER,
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

/**
 * Why an engine was replaced by a fresh one: on purpose with nothing held
 * ("Clear all"), after it trapped, or restarted by the user after it stopped
 * answering.
 */
export type EngineRenewal = 'cleared' | 'fault' | 'restart';

const RENEWAL_TEXTS: Record<EngineRenewal, string> = {
  cleared: 'the engine worker was replaced by a fresh one',
  fault: 'the engine stopped with an internal error',
  restart: 'the engine was restarted after it stopped answering',
};

/** A call ended because the engine it went to was replaced by a fresh one. */
export class EngineRenewedError extends Error {
  constructor(readonly renewal: EngineRenewal = 'cleared') {
    super(RENEWAL_TEXTS[renewal]);
    this.name = 'EngineRenewedError';
  }
}

/** A change of the engine that served the page: the worker lost, or an engine replaced for a cause. */
export type EngineChange = 'lost' | EngineRenewal;

/** Whether the error ended a call because its engine trapped (and a fresh one took over). */
export const isEngineFault = (error: unknown): boolean => error instanceof EngineRenewedError && error.renewal === 'fault';

/**
 * How long the engine worker may leave the page's calls without an answer or
 * a report of progress before the page says that it is not answering. A call
 * that reports progress (the intake a file at a time, the workbook a part at a
 * time) re-arms it with every report; the longest calls without progress are
 * the analysis of 500 files and the parse of one large file, a few seconds in
 * the window and many times that on a loaded two-core machine. Only an offer to
 * restart is made, and it goes again when an answer comes.
 */
export const STUCK_MS = 60_000;

export interface EngineConnection {
  readonly engine: AsyncEngine;
  /** The road calls take now. */
  readonly road: EngineRoadKind;
  /**
   * Every change of the engine so far, oldest first (it only grows): what an
   * engine held is gone once a change follows the call that put it there.
   */
  readonly changes: readonly EngineChange[];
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
  /**
   * Replaces an engine worker that stopped answering by a fresh one (in
   * process when none starts): as `renew`, told as a restart.
   */
  restart(): void;
  /**
   * Told with the cause whenever a fresh engine took over: after `renew` and
   * `restart`, and after a trap of the engine (told before the calls that
   * waited on it reject, with EngineRenewedError of that cause).
   */
  onRenewed(listener: (renewal: EngineRenewal) => void): () => void;
  /**
   * Told true when the worker left the page's calls for STUCK_MS without an
   * answer or a report of progress, and false once it answers again or is
   * replaced.
   */
  onStuck(listener: (stuck: boolean) => void): () => void;
  /** Ends the worker. */
  close(): void;
}

export interface ConnectOptions {
  /**
   * Starts an engine worker; undefined (or a throw) means none can start.
   * `warm` is false for one that takes over from an engine that trapped.
   */
  createWorker?: (start: { warm: boolean }) => Worker | undefined;
}

export function createEngineService({ warm }: { warm: boolean } = { warm: true }): Worker | undefined {
  return new Worker(new URL('./engine.worker.ts', import.meta.url), { type: 'module', name: warm ? 'engine' : COLD_ENGINE_WORKER });
}

/**
 * The engine on the page's thread: the page's own instance, loaded on first
 * use (so a page whose worker runs never loads it), and a fresh instance after
 * one trapped, which is then told to `trapped`.
 */
function inProcessRoad(trapped: (message: string) => void): EngineRoad {
  let current: Promise<Engine> | undefined;
  let fresh = false;
  const load = () => (current ??= import('../facade/index').then((m) => (fresh ? m.createEngine() : m.loadEngine())));
  const guarded = async <T>(run: (engine: Engine) => T): Promise<T> => {
    const loading = load();
    const engine = await loading;
    // An instance that trapped meanwhile runs nothing more.
    if (loading !== current) throw new EngineRenewedError('fault');
    try {
      return run(engine);
    } catch (error) {
      if (!isEngineTrap(error)) throw error;
      if (loading === current) {
        current = undefined;
        fresh = true;
        trapped(error.message);
      }
      throw new EngineRenewedError('fault');
    }
  };
  return {
    call: (path, args) => guarded((engine) => callMember(engine, path, args)),
    read: (path) => guarded((engine) => readMember(engine, path)),
  };
}

// An argument goes over as a proxy (a callback, whose every call is heard as
// progress) or with its buffers transferred.
function prepare(arg: unknown, heard: () => void): unknown {
  if (typeof arg === 'function')
    return Comlink.proxy((...values: unknown[]) => {
      heard();
      return (arg as (...a: unknown[]) => unknown)(...values);
    });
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
  const create = (warm: boolean): Worker | undefined => {
    try {
      return (options.createWorker ?? createEngineService)({ warm });
    } catch {
      return undefined;
    }
  };
  const listeners = new Set<(reason: string) => void>();
  const renewListeners = new Set<(renewal: EngineRenewal) => void>();
  const stuckListeners = new Set<(stuck: boolean) => void>();
  const changes: EngineChange[] = [];
  const tellRenewed = (renewal: EngineRenewal) => {
    changes.push(renewal);
    for (const listener of renewListeners) listener(renewal);
  };
  const local = inProcessRoad(() => tellRenewed('fault'));
  let worker = create(true);
  let road: EngineRoadKind = worker ? 'worker' : 'in-process';
  const pending = new Set<(error: Error) => void>();
  let remote: Comlink.Remote<EngineService> | undefined;

  // Whether the worker answers: a timer runs while calls wait on it, re-armed
  // by every answer and report of progress.
  let stuck = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const setStuck = (now: boolean) => {
    if (stuck === now) return;
    stuck = now;
    for (const listener of stuckListeners) listener(now);
  };
  const arm = () => {
    timer = setTimeout(() => {
      timer = undefined;
      if (road === 'worker' && pending.size) setStuck(true);
    }, STUCK_MS);
  };
  /** The worker answered or reported progress: it is not stuck, and the wait starts again while calls wait. */
  const heard = () => {
    clearTimeout(timer);
    timer = undefined;
    setStuck(false);
    if (road === 'worker' && pending.size) arm();
  };
  const settle = () => {
    clearTimeout(timer);
    timer = undefined;
    setStuck(false);
  };

  const giveUp = (reason: string) => {
    if (road !== 'worker') return;
    road = 'in-process';
    settle();
    const error = new EngineLostError(reason);
    for (const reject of pending) reject(error);
    pending.clear();
    remote?.[Comlink.releaseProxy]();
    worker?.terminate();
    changes.push('lost');
    for (const listener of listeners) listener(reason);
  };
  const onFailure = (event: Event) => giveUp(messageOf(event));

  // A worker call that also ends when the worker is given up or replaced; a
  // call sent while none waits starts the wait for an answer.
  const viaWorker = <T>(call: () => Promise<T>): Promise<T> =>
    new Promise<T>((resolve, reject) => {
      if (!pending.size && timer === undefined && !stuck) arm();
      pending.add(reject);
      call()
        .then(resolve, reject)
        .finally(() => {
          if (!pending.delete(reject)) return;
          if (pending.size) heard();
          else settle();
        });
    });

  /** Replaces the worker by a fresh one for this cause; false when none started and the old one stays. */
  const replace = (renewal: EngineRenewal): boolean => {
    if (road !== 'worker' || !worker) return false;
    const fresh = create(renewal !== 'fault');
    // Only a worker replaced on purpose stays when no fresh one starts: one
    // that trapped or stopped answering gives way to the in-process road.
    if (!fresh && renewal === 'cleared') return false;
    const old = worker;
    const oldRemote = remote!;
    const waiting = [...pending];
    pending.clear();
    settle();
    old.removeEventListener('error', onFailure);
    old.removeEventListener('messageerror', onFailure);
    if (fresh) serve(fresh);
    else {
      road = 'in-process';
      worker = undefined;
      remote = undefined;
    }
    oldRemote[Comlink.releaseProxy]();
    old.terminate();
    tellRenewed(renewal);
    const error = new EngineRenewedError(renewal);
    for (const reject of waiting) reject(error);
    // The fresh engine loads (and, unless it follows a trap, warms itself) now.
    if (fresh) void viaWorker(() => remote!.shape()).then(watch, () => {});
    return true;
  };
  // A trap of the engine of a worker still serving the page.
  const trapped = (on: Worker) => {
    if (on === worker) replace('fault');
  };

  // A call whose trap makes the worker it went to give way to a fresh one.
  const throughWorker = <T>(call: () => Promise<T>): Promise<T> => {
    const serving = worker!;
    return viaWorker(call).catch((error: unknown) => {
      if (!isEngineTrap(error)) throw error;
      trapped(serving);
      throw new EngineRenewedError('fault');
    });
  };

  const workerRoad: EngineRoad = {
    call: (path: MemberPath, args: unknown[]) =>
      road === 'worker' ? throughWorker(() => remote!.call(path, ...args.map((arg) => prepare(arg, heard)))) : local.call(path, args),
    read: (path: MemberPath) => (road === 'worker' ? throughWorker(() => remote!.read(path)) : local.read(path)),
  };

  const serve = (started: Worker) => {
    worker = started;
    started.addEventListener('error', onFailure);
    started.addEventListener('messageerror', onFailure);
    remote = Comlink.wrap<EngineService>(started);
    // A trap outside the page's calls (in the warm-up) is told by the worker.
    remote.fault().then(
      () => trapped(started),
      () => {},
    );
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
    changes,
    onLost(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    renew() {
      replace('cleared');
    },
    restart() {
      replace('restart');
    },
    onRenewed(listener) {
      renewListeners.add(listener);
      return () => renewListeners.delete(listener);
    },
    onStuck(listener) {
      stuckListeners.add(listener);
      return () => stuckListeners.delete(listener);
    },
    close() {
      settle();
      worker?.removeEventListener('error', onFailure);
      worker?.removeEventListener('messageerror', onFailure);
      remote?.[Comlink.releaseProxy]();
      worker?.terminate();
      road = 'in-process';
    },
  };
}
