// The application's state and operations in one hook: the engine connection,
// intake, the derived values, the workspace operations and the tour. `App`
// lays out what this returns.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { BankDeposit, CsvTemplate, FeeScheduleRow, MpfsSettings } from '../engine/facade';
import type { EngineConnection } from '../engine/worker/async_engine';
import type { AppCore } from './app_core';
import { appCoreOver, followEngineLoss } from './app_core';
import { desktopBridge, isDesktop, type IncomingBatch } from './bridge';
import { useDerived, type DeriveInputs } from './derive';
import { feeImportLanded, feeNoteChanged, feeNoteLeft, type FeeImport, type FeeImportNote } from './fee_imports';
import { createIntake, type Intake } from './intake';
import { followEngineRenewal, retakenLoadShown } from './recovery';
import { useWorkSummary } from './work_items';
import { vaultExists } from './vault/vault';
import {
  clearAll,
  heldHandles,
  initialState,
  markDemoStep,
  toastEnded,
  vaultKnown,
  workspaceRemovalUndone,
  workspaceRemoved,
  type AppState,
  type TourStep,
} from './state';
import type { ViewTab } from './tabs';
import type { VaultSaveFailure } from './vault/session';
import { unsavedSince, type VaultContent, type VaultLink } from './vault/in_step';
import type { Change, WorkState } from './view_props';
import {
  activeWorkspaceOf,
  newWorkspace,
  normalizePersistedState,
  persistedState,
  replaceWorkspace,
  unassignedPayeeTins,
  withSnapshot,
  type ExportLayout,
  type MonthlySnapshot,
  type WorkItems,
  type Workspace,
  type WorkspaceDefaults,
  type WorkspaceRemoval,
  type WorkspaceSettings,
} from './workspaces';

/** Remittance files analysed at a time: 500 in the desktop application, 50 in a browser page. */
export const analysisFileCap = (): number => (isDesktop() ? 500 : 50);

/** How long the toast stays after its last change. */
export const TOAST_MS = 8000;

/** The toast for a batch from the shell: the first three names, then "…". */
export function incomingToast(batch: { names: readonly string[]; source: string }): string {
  const names = batch.names.slice(0, 3).join(', ') + (batch.names.length > 3 ? '…' : '');
  const n = batch.names.length;
  return batch.source === 'watch' ? `${n} new file${n === 1 ? '' : 's'} imported from your watch folder: ${names}` : `Opened ${names}`;
}

/**
 * A batch from the shell: taken in at once; once its reading is over, the
 * toast names the files read (one that could not be read has its error line).
 */
export function takeInIncoming(batch: IncomingBatch, intake: Pick<Intake, 'intakeIncoming'>, update: AppCore['update']): void {
  void intake.intakeIncoming(batch);
  void batch.read.then((names) => {
    if (names.length) update((s) => ({ ...s, toast: incomingToast({ source: batch.source, names }) }));
  });
}

/** Asks whether a vault is stored and keeps the answer (a failure counts as none). */
function learnVaultExists(update: AppCore['update']): void {
  void vaultExists().then((exists) => update(vaultKnown(exists)));
}

/** Whether the state still holds every file of the lists. */
function allHeld(lists: Pick<AppState, 'remits' | 'submissions' | 'acks'>, state: AppState): boolean {
  const held = heldHandles(state);
  return [...lists.remits, ...lists.submissions, ...lists.acks].every((file) => held.has(file.handle));
}

const apply = <T,>(change: Change<T>, current: T): T =>
  typeof change === 'function' ? (change as (c: T) => T)(current) : change;

export function useApp(connection: EngineConnection, defaults: WorkspaceDefaults, initialDemo: boolean) {
  const [state, setState] = useState<AppState>(() => initialState(defaults));
  const stateRef = useRef(state);
  const core = useMemo<AppCore>(() => appCoreOver(connection, stateRef, setState), [connection]);
  const engine = core.engine;

  // The worker's files are gone with it; an error line says so, on the landing page too.
  useEffect(() => followEngineLoss(connection, stateRef, setState), [connection]);

  const intake: Intake = useMemo(() => createIntake(core), [core]);
  const update = core.update;
  // A fresh engine after a trap takes the load in again; after a restart the files are named gone.
  useEffect(() => followEngineRenewal(connection, core, intake), [connection, core, intake]);
  // Whether the engine worker has left the page's calls without an answer for long.
  const [engineStuck, setEngineStuck] = useState(false);
  useEffect(() => connection.onStuck(setEngineStuck), [connection]);

  // ---- derived values ----
  const cap = analysisFileCap();
  const workspace = activeWorkspaceOf(state.workspaces, state.activeWorkspaceId);
  const analysedRemits = useMemo(() => state.remits.slice(0, cap), [state.remits, cap]);
  const options = useMemo(
    () => ({
      ghostDays: workspace.settings.ghostDays,
      minSamples: workspace.settings.minSamples,
      lookbackDays: workspace.settings.lookbackDays,
      customRules: workspace.settings.rules.filter((r) => r.pattern.trim() !== ''),
      feeSchedule: workspace.feeSchedule,
      mpfs: workspace.mpfs,
    }),
    [workspace.settings, workspace.feeSchedule, workspace.mpfs],
  );
  // While files are being read or parsed, the file lists derived last stay
  // (unless one of their files went meanwhile): a drop of several batches is
  // isolated and analysed once, when its last batch is in, rather than once a
  // batch (each analysis kept until the next is made). Every other input (the
  // mask, the workspace's tax ID and settings) takes effect at once.
  const files = { remits: analysedRemits, submissions: state.submissions, acks: state.acks };
  const settledFiles = useRef(files);
  const busy = state.parsing > 0 || state.reading !== null;
  if (!busy || !allHeld(settledFiles.current, state)) settledFiles.current = files;
  const inputs: DeriveInputs = {
    ...settledFiles.current,
    tin: workspace.tin,
    includeUnknownTin: state.includeUnknownTin,
    options,
    mask: state.mask,
  };
  const derived = useDerived(engine, inputs, connection);
  const unassigned = useMemo(() => unassignedPayeeTins(analysedRemits, state.workspaces), [analysedRemits, state.workspaces]);
  const workSummary = useWorkSummary(connection, workspace.items, derived.analysis?.handle ?? null);
  // The queue's search texts are made while the user looks at the new analysis
  // (asked after what the screen shows), so that the first key typed in its
  // search answers as fast as the next.
  const analysisHandle = derived.analysis?.handle ?? null;
  useEffect(() => {
    if (analysisHandle !== null) connection.engine.prepareQueueSearch(analysisHandle).catch(() => {});
  }, [connection, analysisHandle, derived.redactor.epoch]);
  // A load taken in again after a trap is back once its analysis is shown (or
  // its failure): the toast says so only then, and a trap after that is a trap
  // of its own.
  const recovered = state.recovering && !busy && !derived.pending;
  const recoveryError = recovered ? derived.error : null;
  useEffect(() => {
    if (recovered) update((s) => retakenLoadShown(s, recoveryError));
  }, [recovered, recoveryError, update]);
  // Until the engine has answered for this analysis, every item counts as open.
  const openItemCount = workSummary?.openItems ?? derived.analysis?.itemCount ?? 0;
  // Each new summary means the engine holds other work items (or counts another analysis): the views ask again.
  const workVersion = useRef(0);
  const work: WorkState = useMemo(() => ({ summary: workSummary, version: ++workVersion.current }), [workSummary]);

  // ---- toast ----
  // It ends TOAST_MS after it last changed: a new text or another removal to undo waits anew.
  useEffect(() => {
    if (state.toast === null && state.removals.length === 0) return;
    const timer = setTimeout(() => update(toastEnded), TOAST_MS);
    return () => clearTimeout(timer);
  }, [state.toast, state.removals, update]);

  // ---- start: vault, shell subscriptions, demo ----
  const intakeRef = useRef(intake);
  intakeRef.current = intake;
  useEffect(() => {
    learnVaultExists(update);
    const subscriptions: (() => void)[] = [];
    if (desktopBridge.onIncomingFiles)
      subscriptions.push(
        desktopBridge.onIncomingFiles(
          (batch: IncomingBatch) => takeInIncoming(batch, intakeRef.current, update),
          (done, total) => update((s) => ({ ...s, reading: done < total ? { done, total } : null })),
        ),
      );
    if (initialDemo) void intakeRef.current.loadDemo();
    if (desktopBridge.onLoadDemo) subscriptions.push(desktopBridge.onLoadDemo(() => void intakeRef.current.loadDemo()));
    return () => subscriptions.forEach((unsubscribe) => unsubscribe());
  }, [initialDemo, update]);

  // Once the page holds nothing in the engine and reads nothing into it, a fresh
  // engine worker takes over: the old one's memory, which a WebAssembly engine
  // never gives back while it lives, goes back to the system with it.
  const renewEngine = useCallback(() => {
    const s = stateRef.current;
    if (s.parsing === 0 && s.reading === null && heldHandles(s).size === 0) connection.renew();
  }, [connection]);

  // ---- workspace operations ----
  const ops = useMemo(() => {
    const restored = (s: AppState, saved: unknown): AppState => {
      const state = normalizePersistedState(defaults, saved);
      return {
        ...s,
        workspaces: state.workspaces,
        activeWorkspaceId: state.activeWorkspaceId,
        csvTemplates: state.csvTemplates,
        vaultRestored: true,
        // A workspace removed before holds no place in the restored list.
        removals: [],
        // Notes on fee imports spoke of the workspaces replaced (ids may repeat in the restored list).
        feeNotes: {},
      };
    };
    const updateActiveWorkspace = (change: (w: Workspace) => Workspace) =>
      update((s) => ({ ...s, workspaces: replaceWorkspace(s.workspaces, s.activeWorkspaceId, change) }));
    return {
      updateActiveWorkspace,
      selectWorkspace: (id: string) => update((s) => ({ ...s, activeWorkspaceId: id })),
      addWorkspace: (name: string, tin: string) =>
        update((s) => {
          const added = newWorkspace(defaults, `ws-${Date.now()}`, name, tin);
          return { ...s, workspaces: [...s.workspaces, added], activeWorkspaceId: added.id };
        }),
      removeWorkspace: (id: string) => update((s) => workspaceRemoved(s, id)),
      undoRemoveWorkspace: (removal: WorkspaceRemoval) => update((s) => workspaceRemovalUndone(s, removal)),
      setWorkItems: (change: Change<WorkItems>) => updateActiveWorkspace((w) => ({ ...w, items: apply(change, w.items) })),
      setWorkspaceSettings: (settings: WorkspaceSettings) => updateActiveWorkspace((w) => ({ ...w, settings })),
      setFeeSchedule: (change: Change<FeeScheduleRow[]>) =>
        updateActiveWorkspace((w) => ({ ...w, feeSchedule: apply(change, w.feeSchedule) })),
      importFeeSchedule: (landed: FeeImport) => update((s) => feeImportLanded(s, landed)),
      setFeeNote: (workspaceId: string, note: FeeImportNote) => update((s) => feeNoteChanged(s, workspaceId, note)),
      leaveFeeNote: (workspaceId: string, note: FeeImportNote) => update((s) => feeNoteLeft(s, workspaceId, note)),
      setMpfs: (mpfs: MpfsSettings) => updateActiveWorkspace((w) => ({ ...w, mpfs })),
      setExportLayouts: (change: Change<ExportLayout[]>) =>
        updateActiveWorkspace((w) => ({ ...w, exportLayouts: apply(change, w.exportLayouts) })),
      saveSnapshot: (snapshot: MonthlySnapshot) => updateActiveWorkspace((w) => withSnapshot(w, snapshot)),
      setWorkspaceDeposits: (change: Change<BankDeposit[]>, workspaceId?: string) =>
        update((s) => {
          const id = workspaceId ?? s.activeWorkspaceId;
          return { ...s, deposits: { ...s.deposits, [id]: apply(change, s.deposits[id] ?? []) } };
        }),
      setCsvTemplates: (change: Change<CsvTemplate[]>) => update((s) => ({ ...s, csvTemplates: apply(change, s.csvTemplates) })),
      restoreState: (saved: unknown) => update((s) => restored(s, saved)),
      // The page then holds what the vault holds: an earlier failed save no longer holds.
      restoreVault: (saved: unknown) =>
        update((s) => {
          const next = restored(s, saved);
          const vaultHeld = { workspaces: next.workspaces, csvTemplates: next.csvTemplates, since: Date.now() };
          return { ...next, vaultHeld, vaultSaveFailure: null, vaultExists: true };
        }),
      // The vault holds a state written (or, null, no vault is left): a failed save before it no longer holds.
      vaultHolds: (content: VaultContent | null, since: number) =>
        update((s) => ({
          ...s,
          vaultHeld: content && { workspaces: content.workspaces, csvTemplates: content.csvTemplates, since },
          vaultSaveFailure: null,
          vaultExists: content !== null,
        })),
      vaultFound: (exists: boolean) => update(vaultKnown(exists)),
      setTab: (tab: ViewTab) => update((s) => ({ ...s, tab })),
      openQueue: (query: string) => update((s) => ({ ...s, queueQuery: query, tab: 'queue' })),
      openClaim: (claimId: string | null) => update((s) => ({ ...s, openClaimId: claimId })),
      setMask: (mask: boolean) => update((s) => ({ ...s, mask })),
      setIncludeUnknownTin: (on: boolean) => update((s) => ({ ...s, includeUnknownTin: on })),
      setWorkbookProgress: (fraction: number | null) =>
        update((s) => (s.workbookProgress === fraction ? s : { ...s, workbookProgress: fraction })),
      setDragging: (dragging: boolean) => update((s) => (s.dragging === dragging ? s : { ...s, dragging })),
      setRestoreOpen: (open: boolean) => {
        // Another page of this browser may have made or wiped the vault meanwhile.
        if (open) learnVaultExists(update);
        update((s) => ({ ...s, restoreOpen: open }));
      },
      setVaultSaveFailure: (failure: VaultSaveFailure | null) =>
        update((s) => (s.vaultSaveFailure === failure ? s : { ...s, vaultSaveFailure: failure })),
      setLayoutEditorOpen: (open: boolean) => update((s) => ({ ...s, layoutEditorOpen: open })),
      hideTour: () => update((s) => ({ ...s, tourHidden: true })),
      clearAll: () => {
        update(clearAll);
        renewEngine();
      },
      exitDemo: () => {
        update(clearAll);
        renewEngine();
        const url = new URL(window.location.href);
        if (url.searchParams.has('demo')) {
          url.searchParams.delete('demo');
          window.history.replaceState(window.history.state, '', url);
        }
      },
    };
  }, [update, defaults, renewEngine]);

  const onDemoStep = useCallback(
    async (step: TourStep, exportWorkbook: () => void) => {
      update((s) => markDemoStep(s, step));
      if (step === 1) ops.setTab('payments');
      if (step === 2) {
        ops.setTab('queue');
        const analysis = derived.analysis;
        if (!analysis) return;
        const claimId = await (await engine()).anomalyClaimId(analysis.handle);
        if (claimId) ops.openClaim(claimId);
      }
      if (step === 3) exportWorkbook();
    },
    [update, ops, derived.analysis, engine],
  );

  const vault: VaultLink = useMemo(
    () => ({
      unsavedSince: () => unsavedSince(stateRef.current.vaultHeld, stateRef.current),
      restoreVault: ops.restoreVault,
      holds: ops.vaultHolds,
      found: ops.vaultFound,
    }),
    [ops],
  );

  const persisted = useMemo(
    () => persistedState(state.workspaces, workspace.id, state.csvTemplates),
    [state.workspaces, workspace.id, state.csvTemplates],
  );

  return {
    state,
    core,
    engine,
    asyncEngine: connection.engine,
    intake,
    derived,
    workspace,
    cap,
    notAnalysed: state.remits.length - analysedRemits.length,
    unassigned,
    openItemCount,
    work,
    persisted,
    vault,
    ops,
    onDemoStep,
    engineStuck,
    restartEngine: () => connection.restart(),
  };
}

export type AppModel = ReturnType<typeof useApp>;
