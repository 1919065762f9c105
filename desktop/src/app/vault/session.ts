// The flows of the vault card: create, unlock, save, automatic save, change of
// passphrase, wipe, and the bundle export and import. A session remembers the
// passphrase that created or unlocked the vault and saves only under it; what
// is typed into the passphrase field afterwards changes nothing until the user
// changes the passphrase on purpose. Writes of one session run one after
// another, so a save begun before a change of passphrase or a wipe can never
// land after it. A failed automatic save is reported (the page shows it until
// the vault holds the page's state again: a later save, an unlock or a wipe).
import { exportBundle, importBundle, loadVault, saveVault, vaultExists, wipeVault } from './vault';
import { MIN_PASSPHRASE_LENGTH, savedText, vaultTexts, vaultWriteFailure } from './messages';

/** One line of outcome under the controls it concerns: green when ok, red otherwise. */
export interface StatusMessage {
  ok: boolean;
  text: string;
}

const ok = (text: string): StatusMessage => ({ ok: true, text });
/** A failure as a red line: the error's own text. */
export const failed = (error: unknown): StatusMessage => ({
  ok: false,
  text: error instanceof Error ? error.message : String(error),
});

/** The state to save and the number of workspaces it holds. */
export interface SavedStateSource {
  state: unknown;
  workspaceCount: number;
}

/** An automatic save failed: the vault no longer holds what the page holds. */
export interface VaultSaveFailure {
  /** What failed, in the user's words. */
  reason: string;
  /** When the vault last held the page's state (saved, created or unlocked), in milliseconds since 1970. */
  since: number;
}

/** Hears a failed automatic save, and null once the vault holds the page's state again. */
export type VaultSaveReport = (failure: VaultSaveFailure | null) => void;

export class VaultSession {
  private passphrase: string | null = null;
  private writes: Promise<unknown> = Promise.resolve();
  /** When the vault last held the page's state. */
  private inStepSince = 0;

  constructor(
    private readonly report: VaultSaveReport = () => {},
    private readonly now: () => number = Date.now,
  ) {}

  /** The vault holds the page's state as of now. */
  private inStep(): void {
    this.inStepSince = this.now();
    this.report(null);
  }

  get unlocked(): boolean {
    return this.passphrase !== null;
  }

  /** Forgets the passphrase; later automatic saves do nothing. */
  lock(): void {
    this.passphrase = null;
  }

  private serial<T>(work: () => Promise<T>): Promise<T> {
    const run = this.writes.then(work, work);
    this.writes = run.catch(() => undefined);
    return run;
  }

  /** "Create vault": at least 12 characters; the vault then counts as unlocked under this passphrase. */
  async create(passphrase: string, state: unknown): Promise<StatusMessage> {
    if (passphrase.length < MIN_PASSPHRASE_LENGTH) return failed(new Error(vaultTexts.tooShort));
    try {
      await this.serial(() => saveVault(passphrase, state));
      this.passphrase = passphrase;
      this.inStep();
      return ok(vaultTexts.created);
    } catch (error) {
      return failed(error);
    }
  }

  /** "Unlock & restore": decrypts the vault, hands it to restore, and unlocks under this passphrase. */
  async unlock(passphrase: string, restore: (saved: unknown) => void): Promise<StatusMessage> {
    try {
      const saved = await loadVault(passphrase);
      restore(saved);
      this.passphrase = passphrase;
      this.inStep();
      return ok(vaultTexts.unlocked);
    } catch (error) {
      return failed(error);
    }
  }

  /** "Save now": saves under the passphrase that unlocked the vault, whatever the field holds. */
  async save(source: SavedStateSource): Promise<StatusMessage> {
    try {
      await this.serial(() => this.write(source.state));
      this.inStep();
      return ok(savedText(source.workspaceCount));
    } catch (error) {
      return failed(error);
    }
  }

  /**
   * The automatic save: nothing at all while locked. A failure is reported,
   * not thrown; the next change tries again.
   */
  async autoSave(state: unknown): Promise<void> {
    if (!this.unlocked) return;
    try {
      const wrote = await this.serial(async () => {
        if (!this.unlocked) return false;
        await this.write(state);
        return true;
      });
      if (wrote) this.inStep();
    } catch (error) {
      this.report({ reason: vaultWriteFailure(error), since: this.inStepSince });
    }
  }

  private write(state: unknown): Promise<void> {
    const passphrase = this.passphrase;
    if (passphrase === null) return Promise.reject(new Error('The vault is locked.'));
    return saveVault(passphrase, state);
  }

  /** Re-encrypts the unlocked vault under a new passphrase (at least 12 characters); the salt stays. */
  async changePassphrase(passphrase: string, state: unknown): Promise<StatusMessage> {
    if (!this.unlocked) return failed(new Error('The vault is locked.'));
    if (passphrase.length < MIN_PASSPHRASE_LENGTH) return failed(new Error(vaultTexts.tooShort));
    try {
      await this.serial(async () => {
        await saveVault(passphrase, state);
        this.passphrase = passphrase;
      });
      this.inStep();
      return ok(vaultTexts.passphraseChanged);
    } catch (error) {
      return failed(error);
    }
  }

  /** Whether the unlocked passphrase differs from this text (so changing to it means something). */
  differsFrom(passphrase: string): boolean {
    return this.passphrase !== null && this.passphrase !== passphrase;
  }

  /** "Wipe vault": deletes the database after any write in flight, then locks the session. */
  async wipe(): Promise<StatusMessage> {
    try {
      await this.serial(async () => {
        await wipeVault();
        this.passphrase = null;
      });
      // No vault is left for the page's state to be missing from.
      this.report(null);
      return ok(vaultTexts.wiped);
    } catch (error) {
      return failed(error);
    }
  }
}

/**
 * "Export encrypted bundle": the bundle's text under the field's passphrase,
 * handed to save. Success is said only once the file was saved; a cancelled
 * save dialog says nothing (null: no line), and a save that failed, already
 * told where exports' failures are told, leaves the red "Not exported.".
 */
export async function exportBundleFlow(
  passphrase: string,
  state: unknown,
  save: (text: string) => Promise<import('../save_export').SaveOutcome>,
): Promise<StatusMessage | null> {
  if (passphrase.length < MIN_PASSPHRASE_LENGTH) return failed(new Error(vaultTexts.tooShort));
  let text: string;
  try {
    text = await exportBundle(passphrase, state);
  } catch (error) {
    return failed(error);
  }
  const outcome = await save(text);
  if (outcome === 'saved') return ok(vaultTexts.bundleExported);
  return outcome === 'cancelled' ? null : failed(new Error(vaultTexts.bundleNotExported));
}

/**
 * Decrypts a bundle file's text under the field's passphrase and hands it to
 * restore; returns the decrypted object with the outcome, for callers that
 * word their own message.
 */
export async function importBundleFlow(
  passphrase: string,
  text: string,
  restore: (saved: unknown) => void,
): Promise<{ message: StatusMessage; saved?: unknown }> {
  if (!passphrase) return { message: failed(new Error(vaultTexts.bundleNeedsPassphrase)) };
  try {
    const saved = await importBundle(passphrase, text);
    restore(saved);
    return { message: ok(vaultTexts.bundleImported), saved };
  } catch (error) {
    return { message: failed(error) };
  }
}

export { vaultExists };
