// The application's working state and its pure transitions. Loaded files are
// held by their engine handle and summary; their records stay in the engine.
import type { CsvTemplate, FileSummary, BankDeposit } from '../engine/facade';
import type { PendingCsvMapping } from './csv_mapping/mapping_rows';
import {
  DEFAULT_WORKSPACE_ID,
  DEFAULT_WORKSPACE_NAME,
  newWorkspace,
  type Workspace,
  type WorkspaceDefaults,
} from './workspaces';
import type { ViewTab } from './tabs';
import type { VaultSaveFailure } from './vault/session';

export interface FileError {
  name: string;
  message: string;
}

export type { PendingCsvMapping };

export type TourStep = 1 | 2 | 3;

export interface AppState {
  remits: FileSummary[];
  submissions: FileSummary[];
  acks: FileSummary[];
  fileErrors: FileError[];
  pendingCsv: PendingCsvMapping[];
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
  vaultExists: boolean;
  restoreOpen: boolean;
  vaultRestored: boolean;
  /** An automatic save of the vault failed, told until the vault holds the page's state again. */
  vaultSaveFailure: VaultSaveFailure | null;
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
}

export function initialState(defaults: WorkspaceDefaults): AppState {
  return {
    remits: [],
    submissions: [],
    acks: [],
    fileErrors: [],
    pendingCsv: [],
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
    workspaces: [newWorkspace(defaults, DEFAULT_WORKSPACE_ID, DEFAULT_WORKSPACE_NAME)],
    activeWorkspaceId: DEFAULT_WORKSPACE_ID,
    csvTemplates: [],
    deposits: {},
    includeUnknownTin: false,
    dragging: false,
    networkSince: null,
    toast: null,
  };
}

/** What one batch brought, sorted by kind. */
export interface RoutedBatch {
  remits: FileSummary[];
  submissions: FileSummary[];
  acks: FileSummary[];
  fileErrors: FileError[];
  pendingCsv: PendingCsvMapping[];
}

/** Adds a batch's files (or, with `replace`, puts them in place of the loaded ones). */
export function routeBatch(state: AppState, batch: RoutedBatch, replace: boolean, now: number): AppState {
  const join = <T>(old: T[], added: T[]) => (replace ? added : [...old, ...added]);
  return {
    ...state,
    remits: join(state.remits, batch.remits),
    submissions: join(state.submissions, batch.submissions),
    acks: join(state.acks, batch.acks),
    fileErrors: join(state.fileErrors, batch.fileErrors),
    pendingCsv: [...state.pendingCsv, ...batch.pendingCsv],
    networkSince: now,
  };
}

/** Leaving the sample data for the user's own files: its files go, the tour's progress stays. */
export function leaveDemo(state: AppState): AppState {
  if (!state.demo) return state;
  return { ...state, demo: false, remits: [], submissions: [], acks: [], fileErrors: [] };
}

/**
 * The engine worker stopped and its files went with it: the lists are emptied,
 * and the status line and an error line say so.
 */
export function engineLost(state: AppState, reason: string): AppState {
  const message = `The engine worker stopped (${reason}); load the files again.`;
  return {
    ...state,
    remits: [],
    submissions: [],
    acks: [],
    demo: false,
    fileErrors: [...state.fileErrors, { name: 'Loaded files', message }],
    toast: message,
  };
}

/** "Clear all": files, errors, pending mappings, deposits and the tour go; workspaces and switches stay. */
export function clearAll(state: AppState): AppState {
  return {
    ...state,
    remits: [],
    submissions: [],
    acks: [],
    fileErrors: [],
    pendingCsv: [],
    deposits: {},
    includeUnknownTin: false,
    demo: false,
    tourHidden: false,
    tourStep: 1,
    tourDone: [],
    networkSince: null,
    tab: 'dashboard',
  };
}

/** The sample data arrived: the tour starts at step 1, already done, on the payments view. */
export function startDemo(state: AppState, batch: RoutedBatch, parseMs: number, now: number): AppState {
  return {
    ...routeBatch({ ...state, demo: true, tourStep: 1, tourDone: [1], tourHidden: false }, batch, true, now),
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
