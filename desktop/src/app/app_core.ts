// What the application's routines share: the state (read at once, changed
// through one update) and the engine. Every change of the loaded files also
// lets the engine release the files no longer held.
import type { AsyncEngine, EngineChange, EngineConnection, EngineRoadKind } from '../engine/worker/async_engine';
import { engineLost, heldHandles, type AppState } from './state';

export interface AppCore {
  /** The latest state (also between renders). */
  get(): AppState;
  update(change: (state: AppState) => AppState): void;
  /** The engine, once connected. */
  engine(): Promise<AsyncEngine>;
  road(): EngineRoadKind;
  /** Every change of the engine so far (the connection's `changes`): what an engine held went with the change that followed it. */
  engineChanges(): readonly EngineChange[];
  /** The page's clock (for the network counter and parse times). */
  now(): number;
}

/** Builds the update routine: keeps `ref` current, renders, and releases dropped files in the engine. */
export function stateUpdater(
  ref: { current: AppState },
  render: (state: AppState) => void,
  release: (handles: number[]) => void,
): AppCore['update'] {
  return (change) => {
    const before = ref.current;
    const after = change(before);
    if (after === before) return;
    ref.current = after;
    render(after);
    if (after.remits !== before.remits || after.submissions !== before.submissions || after.acks !== before.acks) {
      const kept = heldHandles(after);
      const dropped = [...heldHandles(before)].filter((handle) => !kept.has(handle));
      if (dropped.length) release(dropped);
    }
  };
}

/** The core over a connection to the engine, with the state in `ref` and each change rendered. */
export function appCoreOver(connection: EngineConnection, ref: { current: AppState }, render: (state: AppState) => void): AppCore {
  return {
    get: () => ref.current,
    update: stateUpdater(ref, render, (handles) => void connection.engine.releaseFiles(handles).catch(() => {})),
    engine: async () => connection.engine,
    road: () => connection.road,
    engineChanges: () => connection.changes,
    now: () => performance.now(),
  };
}

/**
 * Follows the loss of the engine worker: its files are gone with it, so they
 * leave the state without a release. The engine that takes over numbers its
 * own files from the start, so the lost handles would name its files.
 */
export function followEngineLoss(
  connection: Pick<EngineConnection, 'onLost'>,
  ref: { current: AppState },
  render: (state: AppState) => void,
): () => void {
  const forget = stateUpdater(ref, render, () => {});
  return connection.onLost((reason) => forget((s) => engineLost(s, reason)));
}
