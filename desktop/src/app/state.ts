// The application's working state and its pure transitions. Loaded files are
// held by their engine handle and summary; their records stay in the engine.
import type { CsvColumnMapping, CsvTemplate, FileSummary, BankDeposit } from '../engine/facade';
import type { CsvImported } from './csv_mapping/csv_outcomes';
import type { PendingCsvMapping } from './csv_mapping/mapping_rows';
import { withoutKey, type FeeImportNote } from './fee_imports';
import {
  DEFAULT_WORKSPACE_ID,
  DEFAULT_WORKSPACE_NAME,
  newWorkspace,
  withoutWorkspace,
  withWorkspaceBack,
  type Workspace,
  type WorkspaceDefaults,
  type WorkspaceRemoval,
} from './workspaces';
import type { ViewTab } from './tabs';
import type { VaultHeld } from './vault/in_step';
import type { VaultSaveFailure } from './vault/session';

export interface FileError {
  name: string;
  message: string;
}

export type { PendingCsvMapping };

export type TourStep = 1 | 2 | 3;

/**
 * Where a file of the load came from, so that it can be read again: a file the
 * user dropped or chose (its handle, never its bytes), or one the shell handed
 * over (by its path, which the shell lets the page read again).
 */
export type FileSource = { file: File } | { path: string; name: string };

/**
 * One step of the load, as it can be taken in again on a fresh engine: a
 * batch's engine calls (each a list of the files it read, in order), a CSV
 * file mapped by the user (with what its import took and left out, told while
 * the file is loaded), or the sample data.
 */
export type LoadStep =
  | { kind: 'files'; calls: FileSource[][] }
  | { kind: 'csv'; name: string; rows: string[][]; lines: number[]; mapping: CsvColumnMapping; imported: CsvImported }
  | { kind: 'demo' };

export interface AppState {
  remits: FileSummary[];
  submissions: FileSummary[];
  acks: FileSummary[];
  fileErrors: FileError[];
  pendingCsv: PendingCsvMapping[];
  /** The CSV files whose mapping dialog was dismissed, by name: each told until a file of that name is imported. */
  csvNotImported: string[];
  /** Intakes in flight: "Parsing locally…" shows while any is. */
  parsing: number;
  /** Files parsed of total in the batch being parsed, when known. */
  progress: { done: number; total: number } | null;
  /** Files read of total while the shell's files are being read. */
  reading: { done: number; total: number } | null;
  /** The share of the workbook written while "Excel (6 tabs)" runs. */
  workbookProgress: number | null;
  /** Milliseconds of the last parse batch. */
  parseMs: number | null;
  demo: boolean;
  tourStep: TourStep;
  tourDone: TourStep[];
  tourHidden: boolean;
  mask: boolean;
  tab: ViewTab;
  queueQuery: string;
  openClaimId: string | null;
  layoutEditorOpen: boolean;
  /** A vault is stored in this browser, as the page last learned it (at start, on create, wipe or restore, or asked again). */
  vaultExists: boolean;
  restoreOpen: boolean;
  vaultRestored: boolean;
  /** An automatic save of the vault failed, told until the vault holds the page's state again. */
  vaultSaveFailure: VaultSaveFailure | null;
  /** What the vault last held of the page's state in this page, and since when; null while it held none. */
  vaultHeld: VaultHeld | null;
  workspaces: Workspace[];
  activeWorkspaceId: string;
  csvTemplates: CsvTemplate[];
  /** Bank statement credits per workspace id (memory only). */
  deposits: Record<string, BankDeposit[]>;
  includeUnknownTin: boolean;
  dragging: boolean;
  /** Page time when files last finished loading: the network counter counts from it. */
  networkSince: number | null;
  toast: string | null;
  /** The workspace removals the toast offers to undo, oldest first: each stays undoable while the toast shows. */
  removals: WorkspaceRemoval[];
  /** What each workspace's contract card says of the last fee CSV imported into it, by workspace id (fee_imports.ts). */
  feeNotes: Record<string, FeeImportNote>;
  /** How the loaded files came in, step by step, to take them in again after the engine trapped. */
  load: LoadStep[];
  /** The load is being taken in again (and analysed) by the engine that took over from one that trapped. */
  recovering: boolean;
}

export function initialState(defaults: WorkspaceDefaults): AppState {
  return {
    remits: [],
    submissions: [],
    acks: [],
    fileErrors: [],
    pendingCsv: [],
    csvNotImported: [],
    parsing: 0,
    progress: null,
    reading: null,
    workbookProgress: null,
    parseMs: null,
    demo: false,
    tourStep: 1,
    tourDone: [],
    tourHidden: false,
    mask: false,
    tab: 'dashboard',
    queueQuery: '',
    openClaimId: null,
    layoutEditorOpen: false,
    vaultExists: false,
    restoreOpen: false,
    vaultRestored: false,
    vaultSaveFailure: null,
    vaultHeld: null,
    workspaces: [newWorkspace(defaults, DEFAULT_WORKSPACE_ID, DEFAULT_WORKSPACE_NAME)],
    activeWorkspaceId: DEFAULT_WORKSPACE_ID,
    csvTemplates: [],
    deposits: {},
    includeUnknownTin: false,
    dragging: false,
    networkSince: null,
    toast: null,
    removals: [],
    feeNotes: {},
    load: [],
    recovering: false,
  };
}

/** What one batch brought, sorted by kind, and how it can be taken in again. */
export interface RoutedBatch {
  remits: FileSummary[];
  submissions: FileSummary[];
  acks: FileSummary[];
  fileErrors: FileError[];
  pendingCsv: PendingCsvMapping[];
  source?: LoadStep;
}

const holdsFiles = (batch: Pick<AppState, 'remits' | 'submissions' | 'acks'>) =>
  batch.remits.length > 0 || batch.submissions.length > 0 || batch.acks.length > 0;

/** Adds a batch's files (or, with `replace`, puts them in place of the loaded ones). */
export function routeBatch(state: AppState, batch: RoutedBatch, replace: boolean, now: number): AppState {
  const join = <T>(old: T[], added: T[]) => (replace ? added : [...old, ...added]);
  // Only a step that brought files is taken in again.
  const step = batch.source && holdsFiles(batch) ? [batch.source] : [];
  return {
    ...state,
    remits: join(state.remits, batch.remits),
    submissions: join(state.submissions, batch.submissions),
    acks: join(state.acks, batch.acks),
    fileErrors: join(state.fileErrors, batch.fileErrors),
    pendingCsv: [...state.pendingCsv, ...batch.pendingCsv],
    networkSince: now,
    load: join(state.load, step),
  };
}

/** Leaving the sample data for the user's own files: its files go, the tour's progress stays. */
export function leaveDemo(state: AppState): AppState {
  if (!state.demo) return state;
  return { ...state, demo: false, remits: [], submissions: [], acks: [], fileErrors: [], load: [] };
}

/** The names of the loaded files (up to `max`), and how many there are. */
function loadedNames(state: AppState, max: number): string {
  const names = [...state.remits, ...state.submissions, ...state.acks].map((f) => f.name);
  const shown = names.slice(0, max).join(', ');
  return names.length > max ? `${shown} and ${names.length - max} more` : shown;
}

/** The engine trapped: its files are gone, and the load is taken in again by the engine that took over. */
export function retakingLoad(state: AppState): AppState {
  return {
    ...state,
    remits: [],
    submissions: [],
    acks: [],
    load: [],
    recovering: true,
    parsing: state.parsing + 1,
    toast: ENGINE_FAULT_TOAST,
  };
}

/** The load as `retakeLoad` took it in again: its files, its steps, and the time it took to parse them. */
export type RetakenLoad = RoutedBatch & { steps: LoadStep[]; ms: number };

/**
 * The load taken in again (`batch`, in the order it was loaded) takes its
 * place before whatever arrived meanwhile, with its parse time; the parsing
 * line goes with the last intake. The recovery ends once its analysis is
 * shown (`retakenLoadShown` in recovery.ts), which alone says the files are
 * back; when none came back, each has its error line, and it ends here.
 */
export function loadRetaken(state: AppState, batch: RetakenLoad, now: number): AppState {
  const back = holdsFiles(batch);
  return {
    ...state,
    remits: [...batch.remits, ...state.remits],
    submissions: [...batch.submissions, ...state.submissions],
    acks: [...batch.acks, ...state.acks],
    fileErrors: [...state.fileErrors, ...batch.fileErrors],
    load: [...batch.steps, ...state.load],
    parsing: state.parsing - 1,
    progress: state.parsing > 1 ? state.progress : null,
    parseMs: batch.ms,
    networkSince: now,
    recovering: back,
    toast: back ? state.toast : withoutFaultToast(state.toast),
  };
}

/** The toast, unless it still says the files are being taken in again. */
export const withoutFaultToast = (toast: string | null) => (toast === ENGINE_FAULT_TOAST ? null : toast);

/** The state without the loaded files, which the engine held. */
const withoutFiles = (state: AppState): AppState => ({ ...state, remits: [], submissions: [], acks: [], load: [], recovering: false });

export const ENGINE_FAULT_TOAST = 'The engine stopped with an internal error; a fresh one is taking your files in again.';
export const ENGINE_RECOVERED_TOAST = 'The engine stopped with an internal error; a fresh one has taken your files in again.';

/**
 * The engine that took over after a trap trapped too: the files it was taking
 * in are set aside (with its memory), and one line says so. Nothing is taken in
 * again by itself, so no fault can repeat without the user.
 */
export function loadGivenUp(state: AppState): AppState {
  const held = holdsFiles(state) || state.recovering;
  return {
    ...withoutFiles(state),
    demo: held ? false : state.demo,
    fileErrors: held ? [...state.fileErrors, { name: 'Loaded files', message: ENGINE_FAILED_TWICE }] : state.fileErrors,
    toast: null,
  };
}

export const ENGINE_FAILED_TWICE =
  'The analysis could not be completed: the engine stopped with an internal error twice in a row, so the loaded files were set aside. Load them again to try once more.';

/** The user restarted an engine that stopped answering: its files went with it, each named. */
export function engineRestarted(state: AppState): AppState {
  const held = holdsFiles(state);
  return {
    ...withoutFiles(state),
    demo: false,
    fileErrors: held
      ? [
          ...state.fileErrors,
          { name: 'Loaded files', message: `The engine stopped answering and was restarted; these files went with it: ${loadedNames(state, 10)}. Load them again.` },
        ]
      : state.fileErrors,
  };
}

/**
 * The engine worker stopped and its files went with it: the lists are emptied,
 * and the status line and an error line say so.
 */
export function engineLost(state: AppState, reason: string): AppState {
  const message = `The engine worker stopped (${reason}); load the files again.`;
  return {
    ...withoutFiles(state),
    demo: false,
    fileErrors: [...state.fileErrors, { name: 'Loaded files', message }],
    toast: message,
  };
}

/** The page learned whether a vault is stored. */
export const vaultKnown =
  (exists: boolean) =>
  (state: AppState): AppState =>
    state.vaultExists === exists ? state : { ...state, vaultExists: exists };

export const removedWorkspaceToast = (name: string) =>
  `Removed “${name}” with its tracked items, notes, fee schedule and snapshots.`;
export const restoredWorkspaceToast = (name: string) => `Restored “${name}” as it was.`;

/**
 * Removes the workspace at once (never the last one); the toast says what went
 * with it and offers to undo the removal while it shows, beside the removals
 * it offers already. The removal keeps the order of the list it was made in,
 * with the workspaces removed before it (and not taken back) in their places,
 * so that each comes back where it stood whatever the order of the undoing.
 */
export function workspaceRemoved(state: AppState, id: string): AppState {
  const workspace = state.workspaces.find((w) => w.id === id);
  const { workspaces, activeId } = withoutWorkspace(state.workspaces, state.activeWorkspaceId, id);
  if (!workspace || workspaces.length === state.workspaces.length) return state;
  const before = state.removals.at(-1)?.order ?? [];
  const listed = new Set(before);
  const order = [...before, ...state.workspaces.map((w) => w.id).filter((wid) => !listed.has(wid))];
  const removal: WorkspaceRemoval = { workspace, order, activeId: state.activeWorkspaceId };
  return {
    ...state,
    workspaces,
    activeWorkspaceId: activeId,
    removals: [...state.removals, removal],
    // Its line is the toast's news: an earlier text gives way to it.
    toast: null,
    // What its contract card said goes with it.
    feeNotes: withoutKey(state.feeNotes, id),
  };
}

/** Undoes one removal the toast offers: the workspace as it was, at its place, and the workspace active then. */
export function workspaceRemovalUndone(state: AppState, removal: WorkspaceRemoval): AppState {
  if (!state.removals.includes(removal)) return state;
  const { workspaces, activeId } = withWorkspaceBack(state.workspaces, state.activeWorkspaceId, removal);
  return {
    ...state,
    workspaces,
    activeWorkspaceId: activeId,
    removals: state.removals.filter((r) => r !== removal),
    toast: restoredWorkspaceToast(removal.workspace.name),
  };
}

/** The toast ends: its text and the removals it offered to undo go. */
export const toastEnded = (state: AppState): AppState =>
  state.toast === null && state.removals.length === 0 ? state : { ...state, toast: null, removals: [] };

/** "Clear all": files, errors, pending mappings (and those dismissed), deposits and the tour go; workspaces and switches stay. */
export function clearAll(state: AppState): AppState {
  return {
    ...state,
    remits: [],
    submissions: [],
    acks: [],
    fileErrors: [],
    pendingCsv: [],
    csvNotImported: [],
    deposits: {},
    includeUnknownTin: false,
    demo: false,
    tourHidden: false,
    tourStep: 1,
    tourDone: [],
    networkSince: null,
    tab: 'dashboard',
    load: [],
    recovering: false,
  };
}

/**
 * The sample data arrived in place of the loaded files: the tour starts at step
 * 1, already done, on the payments view. What was told of the files it
 * replaced (CSV files not imported among them) goes with them.
 */
export function startDemo(state: AppState, batch: RoutedBatch, parseMs: number, now: number): AppState {
  return {
    ...routeBatch(
      { ...state, demo: true, tourStep: 1, tourDone: [1], tourHidden: false, csvNotImported: [] },
      { ...batch, source: { kind: 'demo' } },
      true,
      now,
    ),
    parseMs,
    tab: 'payments',
  };
}

export function markDemoStep(state: AppState, step: TourStep): AppState {
  return { ...state, tourStep: step, tourDone: state.tourDone.includes(step) ? state.tourDone : [...state.tourDone, step] };
}

/** Every engine handle the state holds. */
export function heldHandles(state: Pick<AppState, 'remits' | 'submissions' | 'acks'>): Set<number> {
  return new Set([...state.remits, ...state.submissions, ...state.acks].map((f) => f.handle));
}
