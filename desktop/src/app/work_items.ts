// The active workspace's work items as the engine sees them: the engine keeps a
// copy (its queue, totals and counts read it), which follows every change of
// the page's map, one entry at a time when only a few changed.
import { useEffect, useMemo, useState } from 'react';
import type { WorkSummary } from '../engine/facade';
import type { AsyncEngine, EngineConnection } from '../engine/worker/async_engine';
import type { WorkItems } from './workspaces';

/** The keys whose entries differ between two maps (added, changed or removed). */
export function changedKeys(before: WorkItems, after: WorkItems): string[] {
  const keys: string[] = [];
  for (const key of Object.keys(after)) if (before[key] !== after[key]) keys.push(key);
  for (const key of Object.keys(before)) if (!Object.hasOwn(after, key)) keys.push(key);
  return keys;
}

// Above this many changed entries the whole map is sent at once.
const ENTRY_UPDATES = 16;

/**
 * The engine's copy of the work items: the first send, and any send after a
 * failure or after the engine lost its copy (its worker stopped), is the whole
 * map; later ones only the entries that changed.
 */
export class WorkItemSync {
  private sent: WorkItems | null = null;

  constructor(private readonly engine: Pick<AsyncEngine, 'setWorkItems' | 'setWorkItem'>) {}

  /** The engine no longer holds what was sent. */
  forget(): void {
    this.sent = null;
  }

  async send(items: WorkItems): Promise<void> {
    const before = this.sent;
    this.sent = items;
    try {
      const changed = before === null ? null : changedKeys(before, items);
      if (changed === null || changed.length > ENTRY_UPDATES) await this.engine.setWorkItems(items);
      else for (const key of changed) await this.engine.setWorkItem(key, Object.hasOwn(items, key) ? items[key]! : null);
    } catch (error) {
      this.sent = null;
      throw error;
    }
  }
}

/** Hands the engine each change of the work items, then answers the summary of the kept analysis. */
export function useWorkSummary(
  connection: Pick<EngineConnection, 'engine' | 'onLost' | 'onRenewed'>,
  items: WorkItems,
  analysis: number | null,
): WorkSummary | null {
  const engine = connection.engine;
  const sync = useMemo(() => new WorkItemSync(engine), [engine]);
  // The worker's copy is gone with it: the engine that takes over gets the whole map.
  useEffect(() => {
    const lost = connection.onLost(() => sync.forget());
    const renewed = connection.onRenewed(() => sync.forget());
    return () => {
      lost();
      renewed();
    };
  }, [connection, sync]);
  const [answer, setAnswer] = useState<{ analysis: number; summary: WorkSummary } | null>(null);
  useEffect(() => {
    let live = true;
    void (async () => {
      await sync.send(items);
      if (analysis === null) return;
      const summary = await engine.workSummary(analysis);
      if (live) setAnswer({ analysis, summary });
    })().catch(() => {
      // Sent whole again with the next change.
    });
    return () => {
      live = false;
    };
  }, [engine, sync, items, analysis]);
  // An answer for an earlier analysis is not this one's.
  return answer !== null && answer.analysis === analysis ? answer.summary : null;
}
