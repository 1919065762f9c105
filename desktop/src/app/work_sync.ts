// The engine keeps a copy of the active workspace's work items, so the queue can
// filter and total by work status where its items are. The page's map stays the
// one that is stored; every change of it (or of the workspace, or the analysis)
// is handed over here, and the summary over every item (the open-item count, the
// reviewer totals, what is due soon) is read back.
import { useEffect, useRef, useState } from 'react';
import type { AnalysisOverview, WorkSummary } from '../engine';
import type { AsyncEngine } from '../engine/async_engine';
import type { WorkItems } from './workspaces';

export interface WorkState {
  /** Over every item of the analysis; null until the engine has answered. */
  summary: WorkSummary | null;
  /** Counts the hand-overs: a view that shows work statuses asks again when it changes. */
  version: number;
}

// Past this many changed entries the whole map goes over at once.
const MAX_SINGLE_CHANGES = 50;

/** The keys whose entries differ between two maps (entries are replaced, never changed in place). */
export function changedKeys(before: WorkItems, after: WorkItems): string[] {
  const keys: string[] = [];
  for (const key of Object.keys(after)) if (before[key] !== after[key]) keys.push(key);
  for (const key of Object.keys(before)) if (!(key in after)) keys.push(key);
  return keys;
}

export function useWorkSync(engine: AsyncEngine, analysis: AnalysisOverview | null, workspaceId: string, items: WorkItems): WorkState {
  const [state, setState] = useState<WorkState>({ summary: null, version: 0 });
  const sent = useRef<{ workspaceId: string; handle: number | null; items: WorkItems } | null>(null);
  const handle = analysis?.handle ?? null;

  useEffect(() => {
    let live = true;
    const before = sent.current;
    sent.current = { workspaceId, handle, items };
    // A new analysis or workspace gets the whole map (a new engine may answer it); one edit, its entries.
    const changes = before && before.workspaceId === workspaceId && before.handle === handle ? changedKeys(before.items, items) : null;
    // Every call is sent now, in order, so later queries see these items.
    const sends =
      changes && changes.length <= MAX_SINGLE_CHANGES
        ? changes.map((key) => engine.setWorkItem(key, items[key] ?? null))
        : [engine.setWorkItems(items)];
    const summary = handle === null ? Promise.resolve(null) : engine.workSummary(handle);
    void Promise.all([summary, ...sends])
      .then(([answer]) => {
        if (live) setState((s) => ({ summary: answer, version: s.version + 1 }));
      })
      .catch((error: unknown) => console.error('the work items could not be handed to the engine', error));
    return () => {
      live = false;
    };
  }, [engine, handle, workspaceId, items]);
  return state;
}
