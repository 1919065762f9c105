// The card "Encrypted local vault & team handoff (optional)": create or unlock
// the vault, save it (now, or automatically while unlocked), change its
// passphrase, wipe it, and export or import an encrypted bundle. Everything
// here, the passphrase included, is dropped when the view closes. Where the
// page holds changes the vault lacks, unlocking or importing a bundle first
// asks whether to keep them or replace them.
import { useEffect, useRef, useState } from 'react';
import { exportFileName, exportKinds, type SaveOutcome } from '../save_export';
import { Button, Card, Switch } from '../ui';
import { autoSaveFailedText, MIN_PASSPHRASE_LENGTH, unsavedTexts, vaultTexts } from '../vault/messages';
import type { VaultContent, VaultLink } from '../vault/in_step';
import {
  exportBundleFlow,
  failed,
  openBundleFlow,
  vaultExists,
  VaultSession,
  type StatusMessage,
  type VaultSaveFailure,
} from '../vault/session';
import { JsonFileButton } from './JsonFileButton';
import { StatusLine } from './StatusLine';
import { UnsavedQuestion, type PendingRestore, type UnsavedAnswers } from './UnsavedQuestion';

/** The wait after the last change before the automatic save runs. */
export const AUTO_SAVE_DELAY_MS = 800;

export interface VaultCardProps {
  /** The current saved-state object (rebuilt on every change of the application state). */
  persistedState: VaultContent;
  /** Puts a bundle's state in place of the page's. */
  restoreState: (saved: unknown) => void;
  /** The page's side of keeping the vault and the page in step. */
  vault: VaultLink;
  /** Saves a file; answers how the save ended (the save routine's `saveExport`). */
  saveExport: (fileName: string, data: string, mimeType: string) => Promise<SaveOutcome>;
  /** The failed automatic save, told here and in the header until the vault holds the page's state again. */
  saveFailure: VaultSaveFailure | null;
  setSaveFailure: (failure: VaultSaveFailure | null) => void;
}

export function VaultCard({ persistedState, restoreState, vault, saveExport, saveFailure, setSaveFailure }: VaultCardProps) {
  const report = useRef(setSaveFailure);
  report.current = setSaveFailure;
  const link = useRef(vault);
  link.current = vault;
  const session = useRef(
    new VaultSession<VaultContent>(
      (failure) => report.current(failure),
      Date.now,
      (state, since) => link.current.holds(state, since),
    ),
  ).current;
  const [pending, setPending] = useState<PendingRestore | null>(null);
  const [exists, setExists] = useState(false);
  const [passphrase, setPassphrase] = useState('');
  const [unlocked, setUnlocked] = useState(false);
  const [autoSave, setAutoSave] = useState(false);
  const [message, setMessage] = useState<StatusMessage | null>(null);
  const latest = useRef(persistedState);
  latest.current = persistedState;

  useEffect(() => {
    let live = true;
    void vaultExists().then((found) => {
      if (!live) return;
      setExists(found);
      link.current.found(found);
    });
    return () => {
      live = false;
      session.lock();
    };
  }, [session]);

  useEffect(() => {
    if (!unlocked || !autoSave) return;
    const timer = setTimeout(() => void session.autoSave(latest.current), AUTO_SAVE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [persistedState, unlocked, autoSave, session]);

  const settle = (outcome: StatusMessage) => {
    setPending(null);
    setUnlocked(session.unlocked);
    setMessage(outcome);
  };

  const createOrUnlock = async () => {
    setPending(null);
    if (!exists) {
      const outcome = await session.create(passphrase, latest.current);
      if (outcome.ok) setExists(true);
      return settle(outcome);
    }
    let saved: unknown;
    try {
      saved = await session.open(passphrase);
    } catch (error) {
      return settle(failed(error));
    }
    const since = vault.unsavedSince();
    if (since === null) return settle(session.unlockRestoring(passphrase, saved, vault.restoreVault));
    setMessage(null);
    setPending({ from: 'vault', passphrase, saved, since });
  };

  const saveNow = async () => {
    const state = latest.current;
    setMessage(await session.save({ state, workspaceCount: state.workspaces.length }));
  };

  const changePassphrase = async () => {
    setMessage(await session.changePassphrase(passphrase, latest.current));
  };

  const wipe = async () => {
    setPending(null);
    const outcome = await session.wipe();
    if (outcome.ok) {
      setExists(false);
      setPassphrase('');
      setAutoSave(false);
    }
    setUnlocked(session.unlocked);
    setMessage(outcome);
  };

  const exportBundle = async () => {
    setMessage(
      await exportBundleFlow(passphrase, latest.current, (text) => saveExport(exportFileName('vaultBundle', { masked: false }), text, exportKinds.vaultBundle.mimeType)),
    );
  };

  const importBundle = async (text: string) => {
    setPending(null);
    const opened = await openBundleFlow(passphrase, text);
    if ('message' in opened) return setMessage(opened.message);
    const since = vault.unsavedSince();
    if (since === null) return importSaved(opened.saved);
    setMessage(null);
    setPending({ from: 'bundle', saved: opened.saved, since });
  };

  const importSaved = (saved: unknown) => {
    try {
      restoreState(saved);
      settle({ ok: true, text: vaultTexts.bundleImported });
    } catch (error) {
      settle(failed(error));
    }
  };

  const answers: UnsavedAnswers = {
    keepAndSave: (question) =>
      void session.unlockKeeping(question.passphrase, latest.current, question.since).then(settle),
    replace: (question) =>
      question.from === 'vault'
        ? settle(session.unlockRestoring(question.passphrase, question.saved, vault.restoreVault))
        : importSaved(question.saved),
    keep: () => settle({ ok: true, text: unsavedTexts.kept }),
  };

  return (
    <Card className="space-y-3 p-4">
      <h2 className="text-base font-semibold">Encrypted local vault &amp; team handoff (optional)</h2>
      <p className="text-sm text-muted">
        RAM-only is the default: close the tab and everything is gone. Turn on the vault to keep client TIN workspaces,
        work-item statuses, notes, fee schedules, custom PM CSV mapping templates, and export layouts between sessions —
        encrypted with AES-GCM-256 in IndexedDB. No raw files are stored. We can’t recover a lost passphrase.
      </p>
      <input
        type="password"
        autoComplete="off"
        className="h-10 w-full max-w-md rounded-lg border border-line bg-card px-3 text-sm"
        aria-label={exists ? 'Vault passphrase' : 'Choose a passphrase (12+ characters)'}
        placeholder={exists ? 'Vault passphrase' : 'Choose a passphrase (12+ characters)'}
        value={passphrase}
        onChange={(event) => setPassphrase(event.currentTarget.value)}
      />
      <div className="flex flex-wrap items-center gap-2">
        <Button size="sm" disabled={!passphrase} onClick={() => void createOrUnlock()}>
          {exists ? 'Unlock & restore' : 'Create vault'}
        </Button>
        <Button size="sm" variant="secondary" disabled={!unlocked} onClick={() => void saveNow()}>
          Save now
        </Button>
        {unlocked && (
          <Button
            size="sm"
            variant="secondary"
            disabled={!passphrase || !session.differsFrom(passphrase)}
            onClick={() => void changePassphrase()}
          >
            Change passphrase
          </Button>
        )}
        <Button size="sm" variant="danger" disabled={!exists} onClick={() => void wipe()}>
          Wipe vault
        </Button>
        <Switch checked={autoSave} onChange={setAutoSave} disabled={!unlocked}>
          Auto-save while unlocked
        </Switch>
      </div>
      <div className="space-y-2 border-t border-line pt-3">
        <h3 className="text-sm font-medium">Offline encrypted workspace bundle (zero-cloud team sharing)</h3>
        <div className="flex flex-wrap gap-2">
          <Button
            size="sm"
            variant="secondary"
            disabled={passphrase.length < MIN_PASSPHRASE_LENGTH}
            onClick={() => void exportBundle()}
          >
            Export encrypted bundle
          </Button>
          <JsonFileButton
            disabled={!passphrase}
            onText={(text) => void importBundle(text)}
            onError={(error) => setMessage(failed(error))}
          >
            Import encrypted bundle
          </JsonFileButton>
        </div>
      </div>
      {pending && (
        <UnsavedQuestion pending={pending} answers={answers} />
      )}
      {saveFailure && (
        <p role="alert" className="text-sm font-medium text-bad">
          {autoSaveFailedText(saveFailure)}
        </p>
      )}
      <StatusLine message={message} />
    </Card>
  );
}
