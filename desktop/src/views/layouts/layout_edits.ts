// The export-layout editor's edits of a workspace's layout list. Each takes the
// current list and the selected id and returns a new list (and the id then
// selected); the editor applies them through the workspace's one update
// function, so edits made in quick succession each see the one before.
import type { ExportColumnCatalog, ExportLayout, ExportTarget } from '../../engine/facade';

/** A workspace keeps at most this many layouts. */
export const MAX_LAYOUTS = 25;

/**
 * `<prefix>-<ms>`, or, when a layout already has that id (two made within one
 * millisecond), the first of `<prefix>-<ms>-2`, `-3` … that none has.
 */
export function uniqueLayoutId(prefix: 'custom' | 'copy', ms: number, layouts: readonly ExportLayout[]): string {
  const taken = new Set(layouts.map((l) => l.id));
  const base = `${prefix}-${ms}`;
  if (!taken.has(base)) return base;
  let n = 2;
  while (taken.has(`${base}-${n}`)) n += 1;
  return `${base}-${n}`;
}

/** What the list shows for a layout whose name is empty or blank, until it has one. */
export const UNNAMED_LAYOUT = 'Unnamed layout';
/** The line under an empty name field. */
export const LAYOUT_NAME_NEEDED = 'A layout needs a name.';

/** A layout's name as the editor shows it: its name, or a readable stand-in while it has none. */
export const layoutDisplayName = (name: string): string => (name.trim() ? name : UNNAMED_LAYOUT);

/** The layout with the id, else the first one (after a workspace switch, say); none in an empty list. */
export function selectedLayout(layouts: readonly ExportLayout[], id: string | null): ExportLayout | undefined {
  return layouts.find((l) => l.id === id) ?? layouts[0];
}

export interface Edit {
  layouts: ExportLayout[];
  selectedId: string | null;
}

/** Appends a layout of every catalog column of the target, enabled under its default header; nothing at the limit. */
export function addLayout(layouts: readonly ExportLayout[], target: ExportTarget, catalog: ExportColumnCatalog, ms: number): Edit | null {
  if (layouts.length >= MAX_LAYOUTS) return null;
  const layout: ExportLayout = {
    id: uniqueLayoutId('custom', ms, layouts),
    name: `Custom ${target} layout #${layouts.length + 1}`,
    target,
    columns: catalog[target].map((c) => ({ key: c.key, header: c.defaultHeader, enabled: true })),
  };
  return { layouts: [...layouts, layout], selectedId: layout.id };
}

/** Appends a copy of the selected layout with its own columns; nothing at the limit. */
export function duplicateLayout(layouts: readonly ExportLayout[], selectedId: string | null, ms: number): Edit | null {
  const layout = selectedLayout(layouts, selectedId);
  if (!layout || layouts.length >= MAX_LAYOUTS) return null;
  const copy: ExportLayout = {
    ...layout,
    id: uniqueLayoutId('copy', ms, layouts),
    name: `${layout.name} (copy)`,
    columns: layout.columns.map((c) => ({ ...c })),
  };
  return { layouts: [...layouts, copy], selectedId: copy.id };
}

/** Removes the selected layout and selects the first remaining one; nothing while it is the only one. */
export function deleteLayout(layouts: readonly ExportLayout[], selectedId: string | null): Edit | null {
  const layout = selectedLayout(layouts, selectedId);
  if (!layout || layouts.length < 2) return null;
  const rest = layouts.filter((l) => l !== layout);
  return { layouts: rest, selectedId: rest[0]?.id ?? null };
}

/** The selected layout replaced by itself with the patch applied (of the current list, so quick edits all land). */
export function updateLayout(
  layouts: readonly ExportLayout[],
  selectedId: string | null,
  patch: (layout: ExportLayout) => Partial<ExportLayout>,
): ExportLayout[] {
  const layout = selectedLayout(layouts, selectedId);
  return layouts.map((l) => (l === layout ? { ...l, ...patch(l) } : l));
}

/** The columns with the one at `index` swapped with its neighbour above (−1) or below (+1); unchanged past either end. */
export function moveColumn<T>(columns: readonly T[], index: number, by: -1 | 1): T[] {
  const to = index + by;
  if (index < 0 || index >= columns.length || to < 0 || to >= columns.length) return [...columns];
  const out = [...columns];
  [out[index], out[to]] = [out[to]!, out[index]!];
  return out;
}
