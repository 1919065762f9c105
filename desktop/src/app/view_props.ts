// What the views and panels receive from the application. Files are held by
// handle and summary (their records stay in the engine); the analysis is its
// overview with the handle the engine keeps it under; long lists, one claim's
// detail and raw segments are queries to `engine`, masked by the engine's one
// redactor while `red.enabled` (a new `red.epoch` means the tokens were made
// anew: ask again).
import type { AnalysisOverview, BankDeposit, CsvTemplate, FeeScheduleRow, FileSummary, MpfsSettings, WorkSummary } from '../engine/facade';
import type { AsyncEngine } from '../engine/worker/async_engine';
import type { IsolatedFile, RedactorState } from './derive';
import type { FeeImport, FeeImportNote } from './fee_imports';
import type { ViewTab } from './tabs';
import type { VaultLink } from './vault/in_step';
import type { VaultSaveFailure } from './vault/session';
import type {
  ExportLayout,
  MonthlySnapshot,
  PersistedState,
  WorkItems,
  Workspace,
  WorkspaceSettings,
} from './workspaces';

/** The engine's summary over the active workspace's work items. */
export interface WorkState {
  /** Over every item of the analysis; null until the engine has answered for it. */
  summary: WorkSummary | null;
  /** Changes whenever the engine holds other work items: a view that shows work statuses asks again. */
  version: number;
}

/** A new value, or a change of the current one. */
export type Change<T> = T | ((current: T) => T);

export interface ViewProps {
  engine: AsyncEngine;
  analysis: AnalysisOverview;
  /** The isolated remittance and submission files: `handle` is the isolated copy's. */
  remits: IsolatedFile[];
  submissions: IsolatedFile[];
  /** Every loaded acknowledgement file (not isolated). */
  acks: FileSummary[];
  red: RedactorState;
  workspaces: Workspace[];
  activeWorkspaceId: string;
  /** The active workspace. */
  workspace: Workspace;
  /** The active workspace's work items. */
  items: WorkItems;
  /** The engine's summary over them; `version` changes whenever the engine holds new work items. */
  work: WorkState;
  selectWorkspace(id: string): void;
  addWorkspace(name: string, tin: string): void;
  removeWorkspace(id: string): void;
  updateActiveWorkspace(change: (workspace: Workspace) => Workspace): void;
  setWorkItems(change: Change<WorkItems>): void;
  setWorkspaceSettings(settings: WorkspaceSettings): void;
  setFeeSchedule(change: Change<FeeScheduleRow[]>): void;
  /** What the active workspace's contract card says of the last fee CSV imported into it. */
  feeNote: FeeImportNote | null;
  /** A fee CSV read: its rates and note go to the workspace it was chosen in (or, that one removed, an error line says so). */
  importFeeSchedule(landed: FeeImport): void;
  setFeeNote(workspaceId: string, note: FeeImportNote): void;
  /** The contract card that showed the workspace's note was left: the note goes (unless the card shows it still). */
  leaveFeeNote(workspaceId: string, note: FeeImportNote): void;
  setMpfs(settings: MpfsSettings): void;
  setExportLayouts(change: Change<ExportLayout[]>): void;
  saveSnapshot(snapshot: MonthlySnapshot): void;
  /** The active workspace's bank deposits (memory only). */
  deposits: BankDeposit[];
  /** Changes the bank deposits of the active workspace, or of the workspace named (one that was active when an import began). */
  setWorkspaceDeposits(change: Change<BankDeposit[]>, workspaceId?: string): void;
  /** The search the recovery queue opens with. */
  queueQuery: string;
  /** Opens the recovery queue filtered by the search. */
  openQueue(query: string): void;
  setTab(tab: ViewTab): void;
  openClaim(claimId: string): void;
  onExportIcs(): void;
  persistedState: PersistedState;
  /** Puts a bundle's state in place of the page's. */
  restoreState(saved: unknown): void;
  /** The page's side of keeping the vault and the page in step. */
  vault: VaultLink;
  /** The vault's failed automatic save, while it holds. */
  vaultSaveFailure: VaultSaveFailure | null;
  setVaultSaveFailure(failure: VaultSaveFailure | null): void;
  csvTemplates: CsvTemplate[];
  setCsvTemplates(change: Change<CsvTemplate[]>): void;
}

export interface ClaimDrawerProps {
  claimId: string | null;
  close(): void;
  engine: AsyncEngine;
  analysis: AnalysisOverview | null;
  remits: IsolatedFile[];
  red: RedactorState;
}

export interface ExportLayoutEditorProps {
  open: boolean;
  close(): void;
  layouts: ExportLayout[];
  setLayouts(change: Change<ExportLayout[]>): void;
  engine: AsyncEngine;
  analysis: AnalysisOverview | null;
  remits: IsolatedFile[];
  red: RedactorState;
}
