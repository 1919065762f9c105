// The dialog "Unlock encrypted local vault": before any file is loaded, bring
// back the saved workspaces and templates from the vault or a bundle, or load
// mapping templates. Its passphrase and message outlive closing and reopening.
import * as Dialog from '@radix-ui/react-dialog';
import { Lock, X } from 'lucide-react';
import { useState } from 'react';
import type { CsvTemplate } from '../../engine/facade';
import { Button } from '../ui';
import type { CsvTemplateTools } from '../csv_mapping/template_tools';
import { importedBundleText, loadedTemplatesText, restoredVaultText, vaultTexts } from '../vault/messages';
import { failed, type StatusMessage } from '../vault/session';
import { importBundle, loadVault } from '../vault/vault';
import { JsonFileButton } from './JsonFileButton';
import { StatusLine } from './StatusLine';

export interface RestoreDialogProps {
  open: boolean;
  onClose: () => void;
  /** Whether a vault was stored when the page started. */
  vaultExists: boolean;
  restoreState: (saved: unknown) => void;
  /** The vault was unlocked: the page holds what the vault holds again. */
  onVaultRestored?: () => void;
  /** Merges imported templates into the saved ones by id. */
  importTemplates: (templates: CsvTemplate[]) => void;
  tools: Pick<CsvTemplateTools, 'importCsvTemplates'>;
}

export function RestoreDialog({ open, onClose, vaultExists, restoreState, onVaultRestored, importTemplates, tools }: RestoreDialogProps) {
  const [passphrase, setPassphrase] = useState('');
  const [message, setMessage] = useState<StatusMessage | null>(null);
  const [busy, setBusy] = useState(false);

  const run = async (operation: () => Promise<string>) => {
    setBusy(true);
    setMessage(null);
    try {
      setMessage({ ok: true, text: await operation() });
    } catch (error) {
      setMessage(failed(error));
    } finally {
      setBusy(false);
    }
  };

  const unlock = () => {
    if (!vaultExists || !passphrase || busy) return;
    void run(async () => {
      const saved = await loadVault(passphrase);
      restoreState(saved);
      onVaultRestored?.();
      setPassphrase('');
      return restoredVaultText(saved);
    });
  };

  const importBundleText = (text: string) =>
    void run(async () => {
      const saved = await importBundle(passphrase, text);
      restoreState(saved);
      setPassphrase('');
      return importedBundleText(saved);
    });

  const importTemplateText = (text: string) =>
    void run(async () => {
      const imported = await tools.importCsvTemplates(text);
      if (!imported.length) throw new Error(vaultTexts.noTemplates);
      importTemplates(imported);
      return loadedTemplatesText(imported.length);
    });

  const fileError = (error: unknown) => setMessage(failed(error));

  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && onClose()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content className="fixed left-1/2 top-1/2 z-50 w-[min(32rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 space-y-4 rounded-xl border border-line bg-card p-5 shadow-xl">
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
