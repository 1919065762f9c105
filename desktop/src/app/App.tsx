// The root of the page: the header, the landing page or the workbench, and the
// dialogs, over the application model of use_app.ts.
import { useMemo, useRef, type DragEvent } from 'react';
import { panels } from '../views/registry';
import { desktopBridge, isDesktop } from './bridge';
import { DemoBanner, DemoWalkthrough } from './DemoTour';
import { exportActions } from './exports';
import { feeNoteOf } from './fee_imports';
import { Header } from './Header';
import { Landing } from './Landing';
import { CsvMappingDialog } from './csv_mapping/CsvMappingDialog';
import { CsvNotices } from './csv_mapping/CsvNotices';
import type { CsvCatalog } from './csv_mapping/template_tools';
import { withImportedTemplates, withSavedTemplate, withoutTemplate } from './csv_mapping/template_list';
import { exportFileName, saveExport } from './save_export';
import { saveFailed } from './save_failures';
import { SaveFailureNotices } from './SaveFailureNotices';
import { autoSaveFailedText } from './vault/messages';
import { RestoreDialog } from './settings/RestoreDialog';
import { SettingsTab, type SettingsTabProps } from './settings/SettingsTab';
import { usePayeeTokens } from './tokens';
import { Toast } from './Toast';
import { Toolbar } from './Toolbar';
import { useApp } from './use_app';
import type { ViewProps } from './view_props';
import { ErrorBox, IsolationStrip, NoMatchCard, ViewBoundary, ViewTabs } from './Workbench';
import { Button, Card } from './ui';
import { WatchFolderControl } from './WatchFolderControl';
import type { WorkspaceDefaults } from './workspaces';
import { STUCK_MS, type EngineConnection } from '../engine/worker/async_engine';

/** What the hidden file chooser accepts. */
export const ACCEPTED_FILES = '.835,.837,.277,.999,.era,.edi,.x12,.txt,.zip,.csv,.dat,.ack,.rsp';

export interface AppProps {
  initialDemo: boolean;
  connection: EngineConnection;
  defaults: WorkspaceDefaults;
  /** The mapping fields and practice-management presets, read once from the engine. */
  catalog: CsvCatalog;
}

export function App({ initialDemo, connection, defaults, catalog }: AppProps) {
  const model = useApp(connection, defaults, initialDemo);
  const { state, derived, ops, intake, workspace, engine } = model;
  const chooser = useRef<HTMLInputElement>(null);
  const chooseFiles = () => chooser.current?.click();
  const desktop = isDesktop();
  const parsing = state.parsing > 0;
  // Files from the shell being read: the landing page goes as it does for a parse.
  const reading = state.reading !== null && !parsing;
  // While a fresh engine takes the load in again after a trap, the workbench
  // stays, its toolbar telling how far that got.
  const workbenchShown = state.remits.length > 0 || state.submissions.length > 0 || state.recovering;
  const analysis = derived.analysis;
  // An export that fails where nothing beside its button shows it is told with the exports that were not saved.
  const masked = derived.redactor.enabled;

  const tins = useMemo(
    () => [...state.workspaces.map((w) => w.tin), ...model.unassigned.map((u) => u.key)],
    [state.workspaces, model.unassigned],
  );
  const token = usePayeeTokens(engine, tins, derived.redactor);
  const setWorkbookProgress = ops.setWorkbookProgress;
  const exports = useMemo(
    () => exportActions(engine, derived, workspace, setWorkbookProgress),
    [engine, derived, workspace, setWorkbookProgress],
  );
  const exitDemo = ops.exitDemo;
  const useOwnFiles = () => {
    exitDemo();
    chooseFiles();
  };

  const settingsProps: SettingsTabProps = {
    engine: model.asyncEngine,
    workspace,
    setWorkspaceSettings: ops.setWorkspaceSettings,
    persistedState: model.persisted,
    restoreState: ops.restoreState,
    vault: model.vault,
    vaultSaveFailure: state.vaultSaveFailure,
    setVaultSaveFailure: ops.setVaultSaveFailure,
    csvTemplates: state.csvTemplates,
    setCsvTemplates: ops.setCsvTemplates,
  };
  const viewProps: ViewProps | null = analysis && {
    ...settingsProps,
    analysis,
    remits: derived.remits,
    submissions: derived.submissions,
    acks: state.acks,
    red: derived.redactor,
    workspaces: state.workspaces,
    activeWorkspaceId: workspace.id,
    items: workspace.items,
    work: model.work,
    selectWorkspace: ops.selectWorkspace,
    addWorkspace: ops.addWorkspace,
    removeWorkspace: ops.removeWorkspace,
    updateActiveWorkspace: ops.updateActiveWorkspace,
    setWorkItems: ops.setWorkItems,
    setFeeSchedule: ops.setFeeSchedule,
    feeNote: feeNoteOf(state.feeNotes, workspace.id),
    importFeeSchedule: ops.importFeeSchedule,
    setFeeNote: ops.setFeeNote,
    leaveFeeNote: ops.leaveFeeNote,
    setMpfs: ops.setMpfs,
    setExportLayouts: ops.setExportLayouts,
    saveSnapshot: ops.saveSnapshot,
    deposits: state.deposits[workspace.id] ?? [],
    setWorkspaceDeposits: ops.setWorkspaceDeposits,
    queueQuery: state.queueQuery,
    openQueue: ops.openQueue,
    setTab: ops.setTab,
    openClaim: ops.openClaim,
    onExportIcs: () => void exports.ics().catch((error: unknown) => saveFailed(exportFileName('deadlines', { masked }), error)),
  };

  const onDragOver = (event: DragEvent) => {
    event.preventDefault();
    ops.setDragging(true);
  };
  const onDragLeave = (event: DragEvent) => {
    if (event.target === event.currentTarget) ops.setDragging(false);
  };
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    ops.setDragging(false);
    void intake.intakeFiles([...event.dataTransfer.files]);
  };

  const vaultBanner = (state.vaultExists || state.vaultRestored) && (
    <Card className="flex flex-wrap items-center justify-between gap-3 p-4">
      <div>
        <p className="font-medium">
          {state.vaultRestored
            ? `Encrypted vault restored (${state.workspaces.length} workspace${state.workspaces.length === 1 ? '' : 's'}${
                state.csvTemplates.length
                  ? `, ${state.csvTemplates.length} PM CSV template${state.csvTemplates.length === 1 ? '' : 's'}`
                  : ''
              })`
            : 'Encrypted local vault detected on this browser'}
        </p>
        <p className="text-sm text-muted">
          {state.vaultRestored
            ? 'Your saved client TIN workspaces, fee schedules, and custom PM CSV templates are active for files you drop now.'
            : 'Unlock your vault before dropping files so saved client TIN workspaces, fee schedules, and custom PM CSV templates apply automatically.'}
        </p>
      </div>
      <Button variant={state.vaultRestored ? 'secondary' : 'primary'} onClick={() => ops.setRestoreOpen(true)}>
        {state.vaultRestored ? 'Manage / import' : 'Unlock vault'}
      </Button>
    </Card>
  );
  const watchCard = desktopBridge.watch && (
    <Card className="flex flex-col gap-2 p-4">
      <WatchFolderControl watch={desktopBridge.watch} />
      <p className="text-sm text-muted">You can also double-click .835, .837, .277 and .999 files to open them in Quorvane.</p>
    </Card>
  );

  const vaultLabel = workbenchShown
    ? null
    : state.vaultRestored
      ? `Vault ready (${state.workspaces.length})`
      : state.vaultExists
        ? 'Unlock vault'
        : 'Vault / templates';
  const { ClaimDrawer, ExportLayoutEditor } = panels;
  const firstWorkspace = state.workspaces[0]!;
  const pending = state.pendingCsv[0];
  const csvNotices = <CsvNotices load={state.load} notImported={state.csvNotImported} />;

  return (
    <div className="flex min-h-screen flex-col" onDragOver={onDragOver} onDragLeave={onDragLeave} onDrop={onDrop}>
      <Header
        desktop={desktop}
        networkSince={state.networkSince}
        mask={state.mask}
        setMask={ops.setMask}
        vaultLabel={vaultLabel}
        openVault={() => ops.setRestoreOpen(true)}
        vaultAlarm={state.vaultSaveFailure && autoSaveFailedText(state.vaultSaveFailure)}
        // The vault card is in the workbench; without files the restore dialog is the vault's place.
        openVaultAlarm={() => (workbenchShown ? ops.setTab('settings') : ops.setRestoreOpen(true))}
        notices={<SaveFailureNotices />}
        demoBanner={
          state.demo && workbenchShown && <DemoBanner done={state.tourDone} desktop={desktop} useOwnFiles={useOwnFiles} exitDemo={exitDemo} />
        }
      />
      <input
        ref={chooser}
        type="file"
        multiple
        accept={ACCEPTED_FILES}
        hidden
        data-testid="file-chooser"
        onChange={(event) => {
          const files = [...(event.target.files ?? [])];
          event.target.value = '';
          void intake.intakeFiles(files);
        }}
      />
      {model.engineStuck && (
        <div role="alert" className="mx-4 mt-3 flex flex-wrap items-center gap-3 rounded-lg border border-bad bg-bad-soft px-3 py-2 text-sm text-bad">
          <p className="flex-1">
            The engine is not answering: nothing has moved for over {Math.round(STUCK_MS / 1000)} seconds. Wait a little longer, or
            restart it; the loaded files go with it and need loading again.
          </p>
          <Button variant="secondary" onClick={model.restartEngine}>
            Restart the engine
          </Button>
        </div>
      )}
      {state.dragging && (workbenchShown || parsing) && (
        <div className="pointer-events-none fixed inset-0 z-40 flex items-center justify-center bg-brand/20 text-2xl font-semibold text-brand">
          Drop files to parse locally
        </div>
      )}
      {!workbenchShown && !parsing && !reading && (
        <Landing
          desktop={desktop}
          dragging={state.dragging}
          analysisCap={model.cap}
          chooseFiles={chooseFiles}
          loadDemo={() => void intake.loadDemo()}
          importFolder={desktopBridge.importFolder && (() => void desktopBridge.importFolder?.().catch(() => {}))}
          vaultBanner={vaultBanner}
          watchCard={watchCard}
          errorBox={
            <>
              <ErrorBox errors={state.fileErrors} analysisError={null} />
              {csvNotices}
            </>
          }
        />
      )}
      {parsing && (
        <p className="px-4 py-2 text-sm text-muted" role="status">
          Parsing locally…
          {state.progress && state.progress.total > 1 && ` ${state.progress.done} of ${state.progress.total} files`}
        </p>
      )}
      {state.workbookProgress !== null && (
        <p className="px-4 py-2 text-sm text-muted" role="status">
          Writing the workbook… {Math.round(state.workbookProgress * 100)}%
        </p>
      )}
      {reading && (
        <p className="px-4 py-2 text-sm text-muted" role="status">
          Reading {state.reading!.done} of {state.reading!.total} files…
        </p>
      )}
      {workbenchShown && (
        <main className="flex flex-col gap-3 px-4 py-3">
          <Toolbar
            model={model}
            token={token}
            unassigned={model.unassigned}
            exports={exports}
            chooseFiles={chooseFiles}
            layoutEditor={Boolean(ExportLayoutEditor)}
          />
          {state.demo && !state.tourHidden && analysis && (
            <DemoWalkthrough
              step={state.tourStep}
              done={state.tourDone}
              desktop={desktop}
              onDemoStep={(step) =>
                void model.onDemoStep(step, () =>
                  void exports.xlsx().catch((error: unknown) => saveFailed(exportFileName('workbook', { masked }), error)),
                )
              }
              useOwnFiles={useOwnFiles}
              hide={ops.hideTour}
            />
          )}
          {workspace.tin && (
            <IsolationStrip
              name={workspace.name}
              tinToken={token(workspace.tin)}
              excludedPayments={derived.counts.excludedRemitPayments}
              excludedSubmissions={derived.counts.excludedSubmissions}
              unknownPayments={derived.counts.unknownTinPayments}
              unknownSubmissions={derived.counts.unknownTinSubmissions}
              includeUnknown={state.includeUnknownTin}
              setIncludeUnknown={ops.setIncludeUnknownTin}
            />
          )}
          {model.notAnalysed > 0 && (
            <p className="rounded-lg border border-warn bg-warn-soft px-3 py-2 text-sm text-warn">
              {model.notAnalysed} more remittance {model.notAnalysed === 1 ? 'file was' : 'files were'} loaded than analysed: only
              the first {model.cap} are analysed at a time.
            </p>
          )}
          <ErrorBox errors={state.fileErrors} analysisError={derived.error} />
          {csvNotices}
          {viewProps ? (
            <ViewTabs tab={state.tab} setTab={ops.setTab} openItems={model.openItemCount} viewProps={viewProps} />
          ) : derived.error ? (
            // Without an analysis no view can show, but the settings, the vault
            // and the templates need none: what made the analysis fail can be
            // mended there (while it runs again, too).
            <section aria-labelledby="settings-without-analysis" className="flex flex-col gap-3">
              <h2 id="settings-without-analysis" className="text-lg font-semibold">
                Settings &amp; vault
              </h2>
              <ViewBoundary>
                <SettingsTab {...settingsProps} />
              </ViewBoundary>
            </section>
          ) : derived.pending ? (
            !parsing && (
              <p className="text-sm text-muted" role="status">
                Analysing…
              </p>
            )
          ) : (
            !derived.error &&
            !parsing && (
              <NoMatchCard
                name={workspace.name}
                tinToken={token(workspace.tin)}
                firstName={firstWorkspace.name}
                switchToFirst={() => ops.selectWorkspace(firstWorkspace.id)}
                addFiles={chooseFiles}
              />
            )
          )}
        </main>
      )}
      <Toast text={state.toast} removals={state.removals} undo={ops.undoRemoveWorkspace} />
      <CsvMappingDialog
        pending={pending}
        templates={state.csvTemplates}
        catalog={catalog}
        tools={model.asyncEngine}
        onSaveTemplate={(template) => ops.setCsvTemplates((list) => withSavedTemplate(list, template))}
        onDeleteTemplate={(id) => ops.setCsvTemplates((list) => withoutTemplate(list, id))}
        onImportTemplates={(templates) => ops.setCsvTemplates((list) => withImportedTemplates(list, templates))}
        onSkip={intake.skipCsvMapping}
        onConfirm={(mapping) => void intake.confirmCsvMapping(mapping)}
        saveExport={saveExport}
      />
      {ExportLayoutEditor && (
        <ViewBoundary resetOn={state.layoutEditorOpen}>
          <ExportLayoutEditor
            open={state.layoutEditorOpen}
            close={() => ops.setLayoutEditorOpen(false)}
            layouts={workspace.exportLayouts}
            setLayouts={ops.setExportLayouts}
            engine={model.asyncEngine}
            analysis={analysis}
            remits={derived.remits}
            red={derived.redactor}
          />
        </ViewBoundary>
      )}
      <RestoreDialog
        open={state.restoreOpen}
        onClose={() => ops.setRestoreOpen(false)}
        vaultExists={state.vaultExists}
        restoreState={ops.restoreState}
        persistedState={model.persisted}
        vault={model.vault}
        importTemplates={(templates) => ops.setCsvTemplates((list) => withImportedTemplates(list, templates))}
        tools={model.asyncEngine}
      />
      {ClaimDrawer && (
        <ViewBoundary resetOn={state.openClaimId}>
          <ClaimDrawer
            claimId={state.openClaimId}
            close={() => ops.openClaim(null)}
            engine={model.asyncEngine}
            analysis={analysis}
            remits={derived.remits}
            red={derived.redactor}
          />
        </ViewBoundary>
      )}
    </div>
  );
}
