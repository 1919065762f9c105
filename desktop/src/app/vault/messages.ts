// Texts of the vault and bundle flows.

export const vaultTexts = {
  noVault: 'No vault found on this browser.',
  wrongPassphrase: 'Wrong passphrase.',
  invalidBundle: 'Invalid Quorvane encrypted workspace bundle.',
  wrongBundlePassphrase: 'Wrong passphrase for this encrypted bundle.',
  tooShort: 'Use at least 12 characters.',
  bundleNeedsPassphrase: 'Enter the bundle passphrase above first.',
  created: 'Vault created.',
  unlocked: 'Vault unlocked and restored.',
  wiped: 'Vault wiped from this browser.',
  passphraseChanged: 'Vault passphrase changed.',
  bundleExported: 'Encrypted workspace bundle exported.',
  bundleNotExported: 'Not exported.',
  bundleImported: 'Encrypted workspace bundle imported.',
  noTemplates: 'No valid PM CSV mapping templates found in that JSON file.',
  noRoom: 'this browser has no room left to store the vault',
  vaultTooDeep: 'The vault could not be read: it is nested too deeply. Nothing was restored.',
  bundleTooDeep: 'This bundle could not be read: it is nested too deeply. Nothing was restored.',
} as const;

/** The question asked before the vault's or a bundle's state would replace changes the vault lacks, and its outcomes. */
export const unsavedTexts = {
  heading: 'Changes not in the vault',
  unlockQuestion: (since: number) =>
    `Your changes since ${clockTime(since)} are not in the vault. Restoring the vault would replace them with its saved state, and they would be lost.`,
  bundleQuestion: (since: number) =>
    `Your changes since ${clockTime(since)} are not in the vault. Importing this bundle would replace them, and they would be lost.`,
  keepAndSave: 'Keep my changes and save them to the vault',
  replaceByVault: 'Replace them with the vault’s saved state',
  keep: 'Keep my changes',
  replaceByBundle: 'Replace them with the bundle',
  cancel: 'Cancel',
  kept: 'Nothing was restored: your changes are kept.',
  keptUnlocked: (since: number) => `Vault unlocked. Your changes since ${clockTime(since)} were saved to it.`,
  keptUnlockedNotSaved: (reason: string) => `Vault unlocked, but your changes could not be saved to it: ${sentence(reason)}`,
  keptSaved: (since: number) => `Your changes since ${clockTime(since)} were saved to the vault.`,
  keptNotSaved: (reason: string) => `Nothing was restored, and your changes could not be saved to the vault: ${sentence(reason)}`,
} as const;

/** A reason as the end of a sentence: with its own stop, or a full stop added. */
const sentence = (reason: string) => (/[.!?]$/.test(reason) ? reason : `${reason}.`);

/** A time of day as the page shows it, hours and minutes. */
export const clockTime = (ms: number) => new Date(ms).toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });

/** Why a vault write failed, in the user's words: the store's own text, or that the browser has no room left. */
export function vaultWriteFailure(error: unknown): string {
  if ((error as { name?: unknown } | null)?.name === 'QuotaExceededError') return vaultTexts.noRoom;
  return error instanceof Error ? error.message : String(error);
}

/** The line the vault card and the header show while an automatic save has failed. */
export function autoSaveFailedText(failure: { reason: string; since: number }): string {
  return `Automatic save failed: ${sentence(failure.reason)} Changes since ${clockTime(failure.since)} are not in the vault.`;
}

/** The least passphrase length (UTF-16 code units) for a new vault, a new passphrase or a bundle. */
export const MIN_PASSPHRASE_LENGTH = 12;

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** "Saved <n> workspace(s)." */
export const savedText = (workspaces: number) => `Saved ${workspaces} workspace(s).`;

/**
 * Counts of a decrypted state before it is normalised: its workspaces (1
 * without any, as the restore then makes the default one) and its templates.
 */
export function restoredCounts(saved: unknown): { workspaces: number; templates: number } {
  const object = (saved ?? {}) as { workspaces?: unknown; csvTemplates?: unknown };
  return {
    workspaces: Array.isArray(object.workspaces) && object.workspaces.length > 0 ? object.workspaces.length : 1,
    templates: Array.isArray(object.csvTemplates) ? object.csvTemplates.length : 0,
  };
}

/** The restore dialog's message after unlocking the vault. */
export function restoredVaultText(saved: unknown): string {
  const { workspaces, templates } = restoredCounts(saved);
  const tail = templates ? ` and ${plural(templates, 'custom PM CSV template', 'custom PM CSV templates')}` : '';
  return `Restored ${plural(workspaces, 'workspace', 'workspaces')}${tail}.`;
}

/** The restore dialog's message after importing a bundle. */
export function importedBundleText(saved: unknown): string {
  const { workspaces, templates } = restoredCounts(saved);
  const tail = templates ? `, ${plural(templates, 'CSV template', 'CSV templates')}` : '';
  return `Imported bundle: ${plural(workspaces, 'workspace', 'workspaces')}${tail}.`;
}

/** The restore dialog's message after loading template files. */
export const loadedTemplatesText = (n: number) => `Loaded ${plural(n, 'custom PM CSV template', 'custom PM CSV templates')}.`;
