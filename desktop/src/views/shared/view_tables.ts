// The label tables the views render from, read once from the engine: item
// types, line outcomes, evidence tiers and the claim statuses' short names.
import { useEffect, useState } from 'react';
import type { EvidenceTier, LineClass, RecoveryItemType, ValueLabel } from '../../engine/facade';
import type { AsyncEngine } from '../../engine/worker/async_engine';

export interface ViewTables {
  itemTypeLabels: ValueLabel<RecoveryItemType>[];
  lineClassLabels: ValueLabel<LineClass>[];
  evidenceTierLabels: ValueLabel<EvidenceTier>[];
  /** CLP02 as written to its short name. */
  claimStatusShortNames: Record<string, string>;
}

const loaded = new WeakMap<AsyncEngine, Promise<ViewTables>>();

export function viewTables(engine: AsyncEngine): Promise<ViewTables> {
  let tables = loaded.get(engine);
  if (!tables) {
    tables = Promise.all([engine.analysisTables(), engine.codeTables()]).then(([analysis, codes]) => ({
      itemTypeLabels: analysis.itemTypeLabels,
      lineClassLabels: analysis.lineClassLabels,
      evidenceTierLabels: analysis.evidenceTierLabels,
      claimStatusShortNames: codes.claimStatusShortNames,
    }));
    // A failed read is tried again by the next view that asks.
    tables.catch(() => loaded.delete(engine));
    loaded.set(engine, tables);
  }
  return tables;
}

/** The tables, or null until they have arrived. */
export function useViewTables(engine: AsyncEngine): ViewTables | null {
  const [tables, setTables] = useState<ViewTables | null>(null);
  useEffect(() => {
    let live = true;
    viewTables(engine)
      .then((t) => live && setTables(t))
      .catch((error: unknown) => console.error('the label tables could not be read', error));
    return () => {
      live = false;
    };
  }, [engine]);
  return tables;
}

/** A value's label in a table, the value itself when the table lacks it. */
export function labelOf<V extends string>(labels: readonly ValueLabel<V>[], value: V): string {
  return labels.find((l) => l.value === value)?.label ?? value;
}

/** A CLP02 code's short name, matched as written ("01" is not "1"); "?" for a code the table lacks. */
export function claimStatusShortName(names: Record<string, string>, status: string): string {
  return Object.hasOwn(names, status) ? names[status]! : '?';
}
