// What the reviewer records on a recovery item, as changes of the workspace's
// work-item map: each returns a new map (the entry replaced, never changed in
// place), or the same map when nothing changes.
import type { WorkItem, WorkItemKey, WorkItems, WorkStatus } from '../../app/workspaces';

export type AmountField = 'confirmedCents' | 'recoveredCents';

/** The line under an amount field whose text is not an amount (and so changed nothing). */
export const NOT_AN_AMOUNT = 'Not a dollar amount: nothing was stored.';

/** The status an item without an entry takes when an amount is first stored in the field. */
const statusOfField: Record<AmountField, WorkStatus> = { confirmedCents: 'confirmed', recoveredCents: 'recovered' };

const nowIso = () => new Date().toISOString();

/** The entry's status set (an empty entry when it has none). */
export function withStatus(items: WorkItems, key: WorkItemKey, status: WorkStatus, now = nowIso()): WorkItems {
  return { ...items, [key]: { ...items[key], status, updatedAt: now } };
}

/** The entry's note set (an empty text is kept as an empty note); a new entry is "to do". */
export function withNote(items: WorkItems, key: WorkItemKey, note: string, now = nowIso()): WorkItems {
  const entry = items[key];
  return { ...items, [key]: { ...entry, status: entry?.status ?? 'todo', note, updatedAt: now } };
}

/**
 * An amount stored in the field, or (null) the field emptied. Emptying removes
 * the field of an existing entry and leaves an item without one alone; storing
 * keeps the entry's status, or gives a new entry the field's status.
 */
export function withAmount(items: WorkItems, key: WorkItemKey, field: AmountField, cents: number | null, now = nowIso()): WorkItems {
  const entry = items[key];
  if (cents === null) {
    if (!entry) return items;
    const rest: WorkItem = { ...entry, updatedAt: now };
    delete rest[field];
    return { ...items, [key]: rest };
  }
  return { ...items, [key]: { ...entry, status: entry?.status ?? statusOfField[field], [field]: cents, updatedAt: now } };
}
