// The active workspace's work items as the engine sees them: the engine keeps a
// copy (its queue, totals and counts read it), which follows every change of
// the page's map, one entry at a time when only a few changed.
import { useEffect, useRef, useState } from 'react';
import type { WorkSummary } from '../engine';
import type { AsyncEngine } from '../engine/async_engine';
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

/** Hands the engine each change of the work items, then answers the summary of the kept analysis. */
export function useWorkSummary(engine: AsyncEngine, items: WorkItems, analysis: number | null): WorkSummary | null {
  const sent = useRef<WorkItems | null>(null);
  const [answer, setAnswer] = useState<{ analysis: number; summary: WorkSummary } | null>(null);
  useEffect(() => {
    let live = true;
    const before = sent.current;
    sent.current = items;
    void (async () => {
      const changed = before === null ? null : changedKeys(before, items);
      if (changed === null || changed.length > ENTRY_UPDATES) await engine.setWorkItems(items);
      else for (const key of changed) await engine.setWorkItem(key, Object.hasOwn(items, key) ? items[key]! : null);
      if (analysis === null) return;
      const summary = await engine.workSummary(analysis);
      if (live) setAnswer({ analysis, summary });
    })().catch(() => {
      // Sent whole again with the next change.
      sent.current = null;
    });
    return () => {
      live = false;
    };
  }, [engine, items, analysis]);
  // An answer for an earlier analysis is not this one's.
  return answer !== null && answer.analysis === analysis ? answer.summary : null;
}
