// Client workspaces: what the user decides about each client and what must
// survive from one day's files to the next (the tax ID, the reviewer's state of
// each recovery item, analysis settings, fee schedule, Medicare pricing, export
// layouts, monthly snapshots), and the state the vault and bundles store.
// Pure functions; the application replaces the list on every change.
import type {
  CsvTemplate,
  CustomPayerRule,
  ExportLayout,
  WorkItem,
  WorkItemMap,
  WorkStatus,
  FeeScheduleRow,
  FileSummary,
  MpfsSettings,
  PayeeKey,
  RecoveryItem,
  RecoveryTotals,
} from '../engine/facade';

export type { ExportLayout, RecoveryTotals, WorkItem, WorkStatus };

/** The review statuses in their order, with their labels. */
export const workStatusLabels: readonly { value: WorkStatus; label: string }[] = [
  { value: 'todo', label: 'To do' },
  { value: 'confirmed', label: 'Confirmed variance' },
  { value: 'appealed', label: 'Appealed' },
  { value: 'rebilled', label: 'Rebilled' },
  { value: 'written_off', label: 'Written off' },
  { value: 'recovered', label: 'Recovered' },
];

/** type|payer|pcn|procedure|serviceDate of a recovery item. */
export type WorkItemKey = string;
export type WorkItems = WorkItemMap;

export interface WorkspaceSettings {
  ghostDays: number;
  minSamples: number;
  lookbackDays: number;
  rules: CustomPayerRule[];
}

export interface MonthlySnapshot {
  /** YYYY-MM */
  month: string;
  savedAt: string;
  claims: number;
  deniedLines: number;
  totalLines: number;
  depositsCents: number;
  plbCents: number;
  recoverableCents: number;
  recoveredCents: number;
  avgDaysToPay: number | null;
}

export interface Workspace {
  id: string;
  name: string;
  /** Empty: no isolation. */
  tin: string;
  items: WorkItems;
  settings: WorkspaceSettings;
  feeSchedule: FeeScheduleRow[];
  mpfs: MpfsSettings;
  exportLayouts: ExportLayout[];
  snapshots: MonthlySnapshot[];
}

/** What the vault and the bundles hold. */
export interface PersistedState {
  v: 2;
  activeWorkspaceId: string;
  workspaces: Workspace[];
  csvTemplates: CsvTemplate[];
}

/** The engine's defaults a new workspace starts from (read once from the engine). */
export interface WorkspaceDefaults {
  mpfs: MpfsSettings;
  exportLayouts: readonly ExportLayout[];
}

export const DEFAULT_WORKSPACE_ID = 'default';
export const DEFAULT_WORKSPACE_NAME = 'Default Workspace';

export const defaultWorkspaceSettings: Readonly<WorkspaceSettings> = Object.freeze({
  ghostDays: 30,
  minSamples: 5,
  lookbackDays: 365,
  rules: [],
});

export const newPayerRule = (): CustomPayerRule => ({ pattern: '', appealDays: 180, timelyFilingDays: 90 });

/** The most days, either way, that the analysis takes. */
export const MAX_DAYS = 1_000_000;

/** A number of days as the analysis takes it: the whole part, within ±MAX_DAYS (NaN stays NaN). */
export function wholeDays(n: number): number {
  const whole = Math.trunc(n);
  return Number.isNaN(whole) ? whole : Math.max(-MAX_DAYS, Math.min(MAX_DAYS, whole));
}

const copyLayout = (layout: ExportLayout): ExportLayout => ({
  ...layout,
  columns: layout.columns.map((column) => ({ ...column })),
});

export function newWorkspace(defaults: WorkspaceDefaults, id: string, name: string, tin = ''): Workspace {
  return {
    id,
    name,
    tin,
    items: {},
    settings: { ...defaultWorkspaceSettings, rules: [] },
    feeSchedule: [],
    mpfs: { ...defaults.mpfs },
    exportLayouts: defaults.exportLayouts.map(copyLayout),
    snapshots: [],
  };
}

export function workItemKey(item: Pick<RecoveryItem, 'type' | 'payer' | 'pcn' | 'procedure' | 'serviceDate'>): WorkItemKey {
  return [item.type, item.payer, item.pcn, item.procedure, item.serviceDate].map((v) => v ?? '').join('|');
}

const confirmingStatuses: ReadonlySet<WorkStatus> = new Set(['confirmed', 'appealed', 'rebilled', 'recovered']);

export const isOpenStatus = (status: WorkStatus | undefined): boolean =>
  status !== 'written_off' && status !== 'recovered';

export function recoveryTotals(
  items: readonly Pick<RecoveryItem, 'type' | 'payer' | 'pcn' | 'procedure' | 'serviceDate' | 'recoverable'>[],
  work: WorkItems,
): RecoveryTotals {
  const totals: RecoveryTotals = { suspectedCents: 0, confirmedCents: 0, recoveredCents: 0, confirmedCount: 0, recoveredCount: 0 };
  for (const item of items) {
    totals.suspectedCents += item.recoverable;
    const w = Object.hasOwn(work, workItemKey(item)) ? work[workItemKey(item)] : undefined;
    if (!w) continue;
    if (w.confirmedCents !== undefined || confirmingStatuses.has(w.status)) {
      totals.confirmedCents += w.confirmedCents ?? item.recoverable;
      totals.confirmedCount += 1;
    }
    if (w.status === 'recovered') {
      totals.recoveredCents += w.recoveredCents ?? w.confirmedCents ?? item.recoverable;
      totals.recoveredCount += 1;
    }
  }
  return totals;
}

/**
 * The payees of the loaded remittances whose key (tax ID, else NPI) no
 * workspace has as its tax ID, in the order first seen, each with the first
 * payee name shown with it ("TIN <key>" without one).
 */
export function unassignedPayeeTins(
  remits: readonly Pick<FileSummary, 'payees'>[],
  workspaces: readonly Pick<Workspace, 'tin'>[],
): PayeeKey[] {
  const taken = new Set(workspaces.map((w) => w.tin));
  const seen = new Map<string, string>();
  for (const file of remits)
    for (const payee of file.payees) if (!seen.has(payee.key)) seen.set(payee.key, payee.name || `TIN ${payee.key}`);
  return [...seen].filter(([key]) => !taken.has(key)).map(([key, name]) => ({ key, name }));
}

// ---- Operations on the workspace list (each returns a new list) ----

export function activeWorkspaceOf(workspaces: readonly Workspace[], activeId: string): Workspace {
  return workspaces.find((w) => w.id === activeId) ?? workspaces[0]!;
}

export function replaceWorkspace(
  workspaces: readonly Workspace[],
  activeId: string,
  change: (workspace: Workspace) => Workspace,
): Workspace[] {
  const active = activeWorkspaceOf(workspaces, activeId);
  return workspaces.map((w) => (w === active ? change(w) : w));
}

/** Removes the snapshot of the same month and appends the new one. */
export function withSnapshot(workspace: Workspace, snapshot: MonthlySnapshot): Workspace {
  return { ...workspace, snapshots: [...workspace.snapshots.filter((s) => s.month !== snapshot.month), snapshot] };
}

/** The list without the workspace, and the id then active; unchanged while only one exists. */
export function withoutWorkspace(
  workspaces: readonly Workspace[],
  activeId: string,
  id: string,
): { workspaces: Workspace[]; activeId: string } {
  if (workspaces.length <= 1 || !workspaces.some((w) => w.id === id)) return { workspaces: [...workspaces], activeId };
  const rest = workspaces.filter((w) => w.id !== id);
  return { workspaces: rest, activeId: activeId === id || !rest.some((w) => w.id === activeId) ? rest[0]!.id : activeId };
}

/** A workspace removed, where it stood in the list and which workspace was active: what undoing the removal needs. */
export interface WorkspaceRemoval {
  workspace: Workspace;
  /** The ids of the list it was removed from, in order, its own among them. */
  order: string[];
  activeId: string;
}

/**
 * The list with the removed workspace back at its place: before the first
 * workspace of the list that stood after it (at the end when none does), and
 * the workspace then active: the one active before the removal, where it still
 * exists. A list that holds its id again (a restore meanwhile) stays as it is.
 */
export function withWorkspaceBack(
  workspaces: readonly Workspace[],
  activeId: string,
  removal: WorkspaceRemoval,
): { workspaces: Workspace[]; activeId: string } {
  if (workspaces.some((w) => w.id === removal.workspace.id)) return { workspaces: [...workspaces], activeId };
  const place = new Map(removal.order.map((id, i) => [id, i]));
  const own = place.get(removal.workspace.id) ?? removal.order.length;
  const after = workspaces.findIndex((w) => (place.get(w.id) ?? -1) > own);
  const at = after < 0 ? workspaces.length : after;
  const list = [...workspaces.slice(0, at), removal.workspace, ...workspaces.slice(at)];
  return { workspaces: list, activeId: list.some((w) => w.id === removal.activeId) ? removal.activeId : activeId };
}

// ---- Reading a saved state ----
// Stored data comes from a file or the vault: well-formed fields are kept
// exactly, fields of the wrong type fall back to their defaults, ids that occur
// twice are made unique, and nothing is copied by a key that could reach an
// object's prototype.

type Plain = Record<string, unknown>;

// A high surrogate not followed by a low one, or a low one not after a high one.
const loneSurrogate = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/** The text with each lone surrogate (valid in JSON, not in Unicode text) as U+FFFD. */
export const wellFormedText = (text: string): string => text.replace(loneSurrogate, '\uFFFD');

/**
 * The value with every text in it, keys included, well-formed: a lone
 * surrogate would follow the text into every engine call and document.
 * Objects are copied as plain data (own keys defined, never assigned, so a key
 * such as "__proto__" stays a plain key for the readers below to drop).
 */
function wellFormedData(value: unknown): unknown {
  if (typeof value === 'string') return wellFormedText(value);
  if (Array.isArray(value)) return value.map(wellFormedData);
  if (typeof value === 'object' && value !== null)
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [wellFormedText(k), wellFormedData(v)]));
  return value;
}

/** The records with each id that an earlier one holds replaced by the first free "<id>-<n>" (n from 2). */
function withUniqueIds<T extends { id: string }>(records: T[]): T[] {
  const taken = new Set(records.map((r) => r.id));
  const seen = new Set<string>();
  return records.map((record) => {
    if (!seen.has(record.id)) {
      seen.add(record.id);
      return record;
    }
    let n = 2;
    while (taken.has(`${record.id}-${n}`)) n += 1;
    const id = `${record.id}-${n}`;
    taken.add(id);
    seen.add(id);
    return { ...record, id };
  });
}

const isPlain = (value: unknown): value is Plain =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const unsafeKeys = new Set(['__proto__', 'constructor', 'prototype']);

/** The entries of an object whose keys are safe to copy. */
const safeEntries = (value: Plain): [string, unknown][] => Object.entries(value).filter(([k]) => !unsafeKeys.has(k));

const isFiniteNumber = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);
/** Cents as the engine takes them: a whole number held exactly. */
const isCents = (value: unknown): value is number => Number.isSafeInteger(value);
const isString = (value: unknown): value is string => typeof value === 'string';
const isBoolean = (value: unknown): value is boolean => typeof value === 'boolean';

/** The fields of `saved` whose type matches the field of `base` of the same name, over `base`. */
function overTyped<T extends object>(base: T, saved: unknown): T {
  const out = { ...base } as Plain;
  if (!isPlain(saved)) return out as T;
  for (const [key, value] of safeEntries(saved)) {
    if (!Object.hasOwn(base, key)) continue;
    const current = (base as Plain)[key];
    if (typeof current === 'number' ? isFiniteNumber(value) : typeof value === typeof current && !isPlain(value))
      out[key] = value;
  }
  return out as T;
}

function readRules(saved: unknown): CustomPayerRule[] | undefined {
  if (!Array.isArray(saved)) return undefined;
  // A rule without a text pattern matches nothing the user wrote: it is dropped.
  return saved
    .filter((rule) => isPlain(rule) && isString(rule.pattern))
    .map((rule) => {
      const read = overTyped(newPayerRule(), rule);
      return { ...read, appealDays: wholeDays(read.appealDays), timelyFilingDays: wholeDays(read.timelyFilingDays) };
    });
}

function readSettings(saved: unknown): WorkspaceSettings {
  const settings = overTyped<Omit<WorkspaceSettings, 'rules'>>(
    { ghostDays: defaultWorkspaceSettings.ghostDays, minSamples: defaultWorkspaceSettings.minSamples, lookbackDays: defaultWorkspaceSettings.lookbackDays },
    saved,
  );
  return {
    ghostDays: wholeDays(settings.ghostDays),
    minSamples: wholeDays(settings.minSamples),
    lookbackDays: wholeDays(settings.lookbackDays),
    rules: (isPlain(saved) ? readRules(saved.rules) : undefined) ?? [],
  };
}

const workStatuses: ReadonlySet<string> = new Set(workStatusLabels.map((s) => s.value));

function readWorkItem(saved: unknown): WorkItem | undefined {
  if (!isPlain(saved) || !isString(saved.status) || !workStatuses.has(saved.status)) return undefined;
  const item: WorkItem = { status: saved.status as WorkStatus, updatedAt: isString(saved.updatedAt) ? saved.updatedAt : '' };
  if (isString(saved.note)) item.note = saved.note;
  if (isCents(saved.confirmedCents)) item.confirmedCents = saved.confirmedCents;
  if (isCents(saved.recoveredCents)) item.recoveredCents = saved.recoveredCents;
  return item;
}

function readWorkItems(saved: unknown): WorkItems {
  const items: WorkItems = {};
  if (!isPlain(saved)) return items;
  for (const [key, value] of safeEntries(saved)) {
    const item = readWorkItem(value);
    if (item) items[key] = item;
  }
  return items;
}

function readFeeSchedule(saved: unknown): FeeScheduleRow[] | undefined {
  if (!Array.isArray(saved)) return undefined;
  return saved.filter(
    (row): row is FeeScheduleRow =>
      isPlain(row) && isString(row.id) && isString(row.payerPattern) && isString(row.procedure) && isCents(row.allowedCents) &&
      (row.modifier === undefined || isString(row.modifier)) && (row.note === undefined || isString(row.note)),
  );
}

const exportTargets: ReadonlySet<string> = new Set(['lines', 'claims', 'queue']);

function readLayouts(saved: unknown): ExportLayout[] | undefined {
  if (!Array.isArray(saved)) return undefined;
  // Only the first of two layouts under one id could be chosen.
  const layouts = saved.filter(
    (layout): layout is ExportLayout =>
      isPlain(layout) && isString(layout.id) && isString(layout.name) && exportTargets.has(layout.target as string) &&
      Array.isArray(layout.columns) &&
      layout.columns.every((c) => isPlain(c) && isString(c.key) && isString(c.header) && isBoolean(c.enabled)),
  );
  return layouts.length ? withUniqueIds(layouts) : undefined;
}

const snapshotNumbers = ['claims', 'deniedLines', 'totalLines', 'depositsCents', 'plbCents', 'recoverableCents', 'recoveredCents'] as const;

function readSnapshots(saved: unknown): MonthlySnapshot[] | undefined {
  if (!Array.isArray(saved)) return undefined;
  return saved.filter(
    (s): s is MonthlySnapshot =>
      // Counts and cents are whole numbers held exactly, as the engine takes them.
      isPlain(s) && isString(s.month) && isString(s.savedAt) && snapshotNumbers.every((k) => isCents(s[k])) &&
      (s.avgDaysToPay === null || isFiniteNumber(s.avgDaysToPay)),
  );
}

/** What a restored template lacks, or holds in the wrong type, as a template file's import defaults it. */
const templateDefaults = { pmSystem: 'Generic', createdAt: '' };

function readTemplates(saved: unknown): CsvTemplate[] {
  if (!Array.isArray(saved)) return [];
  const templates = saved
    .filter((t): t is Plain => isPlain(t) && isString(t.name) && isPlain(t.headersByField))
    .map((t, i) => ({
      ...t,
      id: isString(t.id) && t.id ? t.id : `csvtpl-restored-${i + 1}`,
      pmSystem: isString(t.pmSystem) ? t.pmSystem : templateDefaults.pmSystem,
      createdAt: isString(t.createdAt) ? t.createdAt : templateDefaults.createdAt,
    }) as CsvTemplate);
  return withUniqueIds(templates);
}

function readWorkspace(defaults: WorkspaceDefaults, saved: Plain, index: number): Workspace {
  const id = isString(saved.id) && saved.id ? saved.id : `ws-restored-${index + 1}`;
  const name = isString(saved.name) ? saved.name : DEFAULT_WORKSPACE_NAME;
  const fresh = newWorkspace(defaults, id, name, isString(saved.tin) ? saved.tin : '');
  return {
    ...fresh,
    items: readWorkItems(saved.items),
    settings: readSettings(saved.settings),
    feeSchedule: readFeeSchedule(saved.feeSchedule) ?? fresh.feeSchedule,
    mpfs: overTyped(defaults.mpfs, saved.mpfs),
    exportLayouts: readLayouts(saved.exportLayouts) ?? fresh.exportLayouts,
    snapshots: readSnapshots(saved.snapshots) ?? fresh.snapshots,
  };
}

/** Reads a saved state (also the older shape with top-level `items` and `settings`); never fails. */
export function normalizePersistedState(
  defaults: WorkspaceDefaults,
  saved: unknown,
): { workspaces: Workspace[]; activeWorkspaceId: string; csvTemplates: CsvTemplate[] } {
  const state = isPlain(saved) ? (wellFormedData(saved) as Plain) : {};
  const csvTemplates = readTemplates(state.csvTemplates);
  const list = Array.isArray(state.workspaces) ? state.workspaces.filter(isPlain) : [];
  if (list.length) {
    // Of two workspaces under one id, only the first could be chosen.
    const workspaces = withUniqueIds(list.map((w, i) => readWorkspace(defaults, w, i)));
    const saved = state.activeWorkspaceId;
    const activeWorkspaceId = isString(saved) && workspaces.some((w) => w.id === saved) ? saved : workspaces[0]!.id;
    return { workspaces, activeWorkspaceId, csvTemplates };
  }
  const only = {
    ...newWorkspace(defaults, DEFAULT_WORKSPACE_ID, DEFAULT_WORKSPACE_NAME),
    items: readWorkItems(state.items),
    settings: readSettings(state.settings),
  };
  return { workspaces: [only], activeWorkspaceId: DEFAULT_WORKSPACE_ID, csvTemplates };
}

export function persistedState(workspaces: Workspace[], activeWorkspaceId: string, csvTemplates: CsvTemplate[]): PersistedState {
  return { v: 2, activeWorkspaceId, workspaces, csvTemplates };
}
