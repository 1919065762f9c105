// The card "Encrypted local vault & team handoff (optional)": create or unlock
// the vault, save it (now, or automatically while unlocked), change its
// passphrase, wipe it, and export or import an encrypted bundle. Everything
// here, the passphrase included, is dropped when the view closes.
import { useEffect, useRef, useState } from 'react';
import { exportFileName, exportKinds } from '../save_export';
import { Button, Card, Switch } from '../ui';
import { autoSaveFailedText, MIN_PASSPHRASE_LENGTH } from '../vault/messages';
import {
  exportBundleFlow,
  failed,
  importBundleFlow,
  vaultExists,
  VaultSession,
  type StatusMessage,
  type VaultSaveFailure,
} from '../vault/session';
import { JsonFileButton } from './JsonFileButton';
import { StatusLine } from './StatusLine';

/** The wait after the last change before the automatic save runs. */
export const AUTO_SAVE_DELAY_MS = 800;

export interface VaultCardProps {
  /** The current saved-state object (rebuilt on every change of the application state). */
  persistedState: { workspaces: readonly unknown[] };
  restoreState: (saved: unknown) => void;
  /** Saves a file; answers how the save ended (the save routine's `saveExport`). */
  saveExport: (fileName: string, data: string, mimeType: string) => Promise<import('../save_export').SaveOutcome>;
  /** The failed automatic save, told here and in the header until the vault holds the page's state again. */
  saveFailure: VaultSaveFailure | null;
  setSaveFailure: (failure: VaultSaveFailure | null) => void;
}


export function VaultCard({ persistedState, restoreState, saveExport, saveFailure, setSaveFailure }: VaultCardProps) {
  const report = useRef(setSaveFailure);
  report.current = setSaveFailure;
  const session = useRef(new VaultSession((failure) => report.current(failure))).current;
  const [exists, setExists] = useState(false);
  const [passphrase, setPassphrase] = useState('');
  const [unlocked, setUnlocked] = useState(false);
  const [autoSave, setAutoSave] = useState(false);
  const [message, setMessage] = useState<StatusMessage | null>(null);
  const latest = useRef(persistedState);
  latest.current = persistedState;

  useEffect(() => {
    let live = true;
    void vaultExists().then((found) => live && setExists(found));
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

  const createOrUnlock = async () => {
    const outcome = exists
      ? await session.unlock(passphrase, restoreState)
      : await session.create(passphrase, latest.current);
    if (outcome.ok) setExists(true);
    setUnlocked(session.unlocked);
    setMessage(outcome);
  };

  const saveNow = async () => {
    const state = latest.current;
    setMessage(await session.save({ state, workspaceCount: state.workspaces.length }));
  };

  const changePassphrase = async () => {
    setMessage(await session.changePassphrase(passphrase, latest.current));
  };

  const wipe = async () => {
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
    setMessage((await importBundleFlow(passphrase, text, restoreState)).message);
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
      {saveFailure && (
        <p role="alert" className="text-sm font-medium text-bad">
          {autoSaveFailedText(saveFailure)}
        </p>
      )}
      <StatusLine message={message} />
    </Card>
  );
}
