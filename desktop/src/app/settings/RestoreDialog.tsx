// The dialog "Unlock encrypted local vault": before any file is loaded, bring
// back the saved workspaces and templates from the vault or a bundle, or load
// mapping templates. Its passphrase and message outlive closing and reopening.
// Where the page holds changes the vault lacks (the vault was in step with the
// page earlier, and files were cleared since), restoring first asks whether to
// keep them or replace them.
import * as Dialog from '@radix-ui/react-dialog';
import { Lock, X } from 'lucide-react';
import { useRef, useState } from 'react';
import type { CsvTemplate } from '../../engine/facade';
import { Button } from '../ui';
import { useReturnFocus } from '../return_focus';
import type { CsvTemplateTools } from '../csv_mapping/template_tools';
import type { VaultContent, VaultLink } from '../vault/in_step';
import {
  importedBundleText,
  loadedTemplatesText,
  restoredVaultText,
  unsavedTexts,
  vaultTexts,
  vaultWriteFailure,
} from '../vault/messages';
import { alerted, failed, type StatusMessage } from '../vault/session';
import { importBundle, loadVault, saveVault } from '../vault/vault';
import { JsonFileButton } from './JsonFileButton';
import { StatusLine } from './StatusLine';
import { UnsavedQuestion, type PendingRestore, type UnsavedAnswers } from './UnsavedQuestion';

export interface RestoreDialogProps {
  open: boolean;
  onClose: () => void;
  /** Whether a vault is stored, as the page last learned it. */
  vaultExists: boolean;
  /** Puts a bundle's state in place of the page's. */
  restoreState: (saved: unknown) => void;
  /** The current saved-state object, written into the vault when the user keeps the page's changes. */
  persistedState: VaultContent;
  /** The page's side of keeping the vault and the page in step. */
  vault: VaultLink;
  /** Merges imported templates into the saved ones by id. */
  importTemplates: (templates: CsvTemplate[]) => void;
  tools: Pick<CsvTemplateTools, 'importCsvTemplates'>;
}

export function RestoreDialog({
  open,
  onClose,
  vaultExists,
  restoreState,
  persistedState,
  vault,
  importTemplates,
  tools,
}: RestoreDialogProps) {
  const [passphrase, setPassphrase] = useState('');
  const [message, setMessage] = useState<StatusMessage | null>(null);
  const [busy, setBusy] = useState(false);
  const [pending, setPending] = useState<PendingRestore | null>(null);
  const latest = useRef(persistedState);
  latest.current = persistedState;
  // Opened from the header or the landing page, not by a trigger of its own: the focus goes back there.
  const returnFocus = useReturnFocus();

  /** Runs one operation: its text (none while a question waits) or its failure becomes the message. */
  const run = async (operation: () => Promise<string | null> | string, failure: (error: unknown) => StatusMessage = failed) => {
    setBusy(true);
    setMessage(null);
    setPending(null);
    try {
      const text = await operation();
      if (text !== null) setMessage({ ok: true, text });
    } catch (error) {
      setMessage(failure(error));
    } finally {
      setBusy(false);
    }
  };

  const restoredFromVault = (saved: unknown) => {
    vault.restoreVault(saved);
    setPassphrase('');
    return restoredVaultText(saved);
  };

  const restoredFromBundle = (saved: unknown) => {
    restoreState(saved);
    setPassphrase('');
    return importedBundleText(saved);
  };

  // Restoring over changes the vault lacks waits for the user's answer (no message meanwhile).
  const unlock = () => {
    if (!vaultExists || !passphrase || busy) return;
    void run(async () => {
      const saved = await loadVault(passphrase);
      const since = vault.unsavedSince();
      if (since === null) return restoredFromVault(saved);
      setPending({ from: 'vault', passphrase, saved, since });
      return null;
    });
  };

  const importBundleText = (text: string) =>
    void run(async () => {
      const saved = await importBundle(passphrase, text);
      const since = vault.unsavedSince();
      if (since === null) return restoredFromBundle(saved);
      setPending({ from: 'bundle', saved, since });
      return null;
    });

  const answers: UnsavedAnswers = {
    // Writes the page's state into the vault under the passphrase that opened it.
    keepAndSave: (question) =>
      void run(async () => {
        const state = latest.current;
        try {
          await saveVault(question.passphrase, state);
        } catch (error) {
          throw new Error(unsavedTexts.keptNotSaved(vaultWriteFailure(error)));
        }
        vault.holds(state, Date.now());
        setPassphrase('');
        return unsavedTexts.keptSaved(question.since);
      }),
    replace: (question) =>
      void run(() => (question.from === 'vault' ? restoredFromVault(question.saved) : restoredFromBundle(question.saved))),
    keep: () => {
      setPending(null);
      setMessage({ ok: true, text: unsavedTexts.kept });
    },
  };

  // A template file that brings none is announced as an alert.
  const importTemplateText = (text: string) =>
    void run(async () => {
      const imported = await tools.importCsvTemplates(text);
      if (!imported.length) throw new Error(vaultTexts.noTemplates);
      importTemplates(imported);
      return loadedTemplatesText(imported.length);
    }, alerted);

  const fileError = (error: unknown) => setMessage(failed(error));

  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content
          {...returnFocus}
          className="fixed left-1/2 top-1/2 z-50 w-[min(32rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 space-y-4 rounded-xl border border-line bg-card p-5 shadow-xl">
          <div className="flex items-center gap-2">
            <Lock aria-hidden className="size-5 text-brand" />
            <Dialog.Title className="text-lg font-semibold">Unlock encrypted local vault</Dialog.Title>
            <Dialog.Close asChild>
              <Button variant="ghost" size="sm" className="ml-auto" aria-label="Close">
                <X aria-hidden className="size-4" />
              </Button>
            </Dialog.Close>
          </div>
          <Dialog.Description className="text-sm text-muted">
            Restore your client TIN workspaces, contract fee schedules, custom PM CSV mapping templates, and saved
            work-item statuses before dropping today&apos;s files. Everything decrypts locally in browser RAM.
          </Dialog.Description>
          <form
            className="flex flex-wrap gap-2"
            onSubmit={(event) => {
              event.preventDefault();
              unlock();
            }}
          >
            <input
              type="password"
              autoComplete="off"
              aria-label="Vault or bundle passphrase"
              placeholder="Vault or bundle passphrase"
              className="h-10 min-w-0 flex-1 rounded-lg border border-line bg-card px-3 text-sm"
              value={passphrase}
              onChange={(event) => setPassphrase(event.currentTarget.value)}
            />
            {vaultExists && (
              <Button type="submit" disabled={!passphrase || busy}>
                {busy ? 'Decrypting…' : 'Unlock & restore vault'}
              </Button>
            )}
          </form>
          <JsonFileButton disabled={!passphrase || busy} onText={importBundleText} onError={fileError}>
            Import encrypted bundle
          </JsonFileButton>
          <div className="space-y-2 rounded-lg border border-line p-3">
            <h3 className="text-sm font-medium">Custom PM CSV mapping templates (zero PHI JSON)</h3>
            <p className="text-xs text-muted">Load a template JSON file now so dropped PM CSVs auto-map immediately.</p>
            <JsonFileButton disabled={busy} onText={importTemplateText} onError={fileError}>
              Import PM CSV template JSON
            </JsonFileButton>
          </div>
          {pending && (
            <UnsavedQuestion pending={pending} answers={answers} />
          )}
          <div className="flex items-center gap-2">
            <StatusLine message={message} />
            <Button variant="secondary" size="sm" className="ml-auto" onClick={onClose}>
              Done
            </Button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
