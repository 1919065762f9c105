// Whether the page holds changes that the vault lacks. Once the vault has held
// the page's state in this page (created, saved, unlocked or restored), the
// page remembers that state and when; a later state that differs from it is
// work the vault does not have, which restoring the vault or a bundle over it
// would lose. Before the vault held the page's state in this page, restoring
// replaces what the page holds, as it always did: the page's state then does
// not descend from the vault's, and saving it over the vault would lose the
// vault's own workspaces instead.

/** The parts of the saved state whose change is the user's work (the active workspace's choice is not). */
export interface VaultContent {
  workspaces: readonly unknown[];
  csvTemplates: readonly unknown[];
}

/** What the vault last held of the page's state, and since when (milliseconds since 1970). */
export interface VaultHeld extends VaultContent {
  since: number;
}

/**
 * Since when the page holds changes the vault lacks, or null when it holds
 * none (or the vault never held the page's state here). The state is
 * immutable, so the same lists are the same content; other lists are compared
 * by their text, so a change undone is no change.
 */
export function unsavedSince(held: VaultHeld | null, current: VaultContent): number | null {
  if (held === null) return null;
  if (held.workspaces === current.workspaces && held.csvTemplates === current.csvTemplates) return null;
  const same =
    JSON.stringify([held.workspaces, held.csvTemplates]) === JSON.stringify([current.workspaces, current.csvTemplates]);
  return same ? null : held.since;
}

/** What the vault card and the restore dialog need of the page to keep the vault and the page in step. */
export interface VaultLink {
  /** Since when the page holds changes the vault lacks, or null (see `unsavedSince`). */
  unsavedSince(): number | null;
  /** Replaces the page's workspaces and templates by the vault's: the page then holds what the vault holds. */
  restoreVault(saved: unknown): void;
  /** The vault now holds this state, written at `since`; null: no vault is left. */
  holds(state: VaultContent | null, since: number): void;
  /** Whether a vault is stored, as a view found out by asking. */
  found(exists: boolean): void;
}
