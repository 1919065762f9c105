// The flows of the vault card: create, unlock, save, automatic save, change of
// passphrase, wipe, and the bundle export and import. A session remembers the
// passphrase that created or unlocked the vault and saves only under it; what
// is typed into the passphrase field afterwards changes nothing until the user
// changes the passphrase on purpose. Writes of one session run one after
// another, so a save begun before a change of passphrase or a wipe can never
// land after it. A failed automatic save is reported (the page shows it until
// the vault holds the page's state again: a later save, an unlock or a wipe),
// and every state the vault comes to hold is told to `held`, so that the page
// knows which of its changes the vault lacks. Unlocking over such changes is
// two steps: `open` decrypts the vault (so a wrong passphrase is told before
// anything is asked), then either `unlockRestoring` puts the vault's state in
// place of the page's or `unlockKeeping` writes the page's into the vault.
import type { SaveOutcome } from '../save_export';
import { exportBundle, importBundle, loadVault, saveVault, vaultExists, wipeVault } from './vault';
import { MIN_PASSPHRASE_LENGTH, savedText, unsavedTexts, vaultTexts, vaultWriteFailure } from './messages';

/** One line of outcome under the controls it concerns: green when ok, red otherwise. */
export interface StatusMessage {
  ok: boolean;
  text: string;
  /** A failure announced at once (as an alert): nothing of what was asked was done. */
  alert?: boolean;
}

const ok = (text: string): StatusMessage => ({ ok: true, text });
/** A failure as a red line: the error's own text. */
export const failed = (error: unknown): StatusMessage => ({
  ok: false,
  text: error instanceof Error ? error.message : String(error),
});
/** A failure as a red line announced as an alert: the error's own text. */
export const alerted = (error: unknown): StatusMessage => ({ ...failed(error), alert: true });

/** The state to save and the number of workspaces it holds. */
export interface SavedStateSource<S = unknown> {
  state: S;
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

/** Hears each state the vault came to hold (written at `since`), and null once no vault is left. */
export type VaultHeldReport<S> = (state: S | null, since: number) => void;

export class VaultSession<S = unknown> {
  private passphrase: string | null = null;
  private writes: Promise<unknown> = Promise.resolve();
  /** When the vault last held the page's state. */
  private inStepSince = 0;

  constructor(
    private readonly report: VaultSaveReport = () => {},
    private readonly now: () => number = Date.now,
    private readonly held: VaultHeldReport<S> = () => {},
  ) {}

  /** The vault holds the page's state as of now: the state written, when this session wrote it. */
  private inStep(written?: S): void {
    this.inStepSince = this.now();
    this.report(null);
    if (written !== undefined) this.held(written, this.inStepSince);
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
  async create(passphrase: string, state: S): Promise<StatusMessage> {
    if (passphrase.length < MIN_PASSPHRASE_LENGTH) return failed(new Error(vaultTexts.tooShort));
    try {
      await this.serial(() => saveVault(passphrase, state));
      this.passphrase = passphrase;
      this.inStep(state);
      return ok(vaultTexts.created);
    } catch (error) {
      return failed(error);
    }
  }

  /** "Unlock & restore": decrypts the vault, hands it to restore, and unlocks under this passphrase. */
  async unlock(passphrase: string, restore: (saved: unknown, since: number) => void): Promise<StatusMessage> {
    try {
      return this.unlockRestoring(passphrase, await this.open(passphrase), restore);
    } catch (error) {
      return failed(error);
    }
  }

  /** Decrypts the vault under this passphrase, changing nothing; fails with the vault's own messages. */
  open(passphrase: string): Promise<unknown> {
    return loadVault(passphrase);
  }

  /** Puts the vault's state (decrypted by `open` under this passphrase) in place of the page's, and unlocks. */
  unlockRestoring(passphrase: string, saved: unknown, restore: (saved: unknown, since: number) => void): StatusMessage {
    restore(saved, this.now());
    this.passphrase = passphrase;
    this.inStep();
    return ok(vaultTexts.unlocked);
  }

  /**
   * Unlocks under this passphrase (proved by `open`) and writes the page's
   * state into the vault, so that the page's changes since `since` are kept.
   * A failed write leaves the vault unlocked, to be saved again.
   */
  async unlockKeeping(passphrase: string, state: S, since: number): Promise<StatusMessage> {
    this.passphrase = passphrase;
    this.inStepSince = since;
    try {
      await this.serial(() => this.write(state));
      this.inStep(state);
      return ok(unsavedTexts.keptUnlocked(since));
    } catch (error) {
      return failed(new Error(unsavedTexts.keptUnlockedNotSaved(vaultWriteFailure(error))));
    }
  }

  /** "Save now": saves under the passphrase that unlocked the vault, whatever the field holds. */
  async save(source: SavedStateSource<S>): Promise<StatusMessage> {
    try {
      await this.serial(() => this.write(source.state));
      this.inStep(source.state);
      return ok(savedText(source.workspaceCount));
    } catch (error) {
      return failed(error);
    }
  }

  /**
   * The automatic save: nothing at all while locked. A failure is reported,
   * not thrown; the next change tries again.
   */
  async autoSave(state: S): Promise<void> {
    if (!this.unlocked) return;
    try {
      const wrote = await this.serial(async () => {
        if (!this.unlocked) return false;
        await this.write(state);
        return true;
      });
      if (wrote) this.inStep(state);
    } catch (error) {
      this.report({ reason: vaultWriteFailure(error), since: this.inStepSince });
    }
  }

  private write(state: S): Promise<void> {
    const passphrase = this.passphrase;
    if (passphrase === null) return Promise.reject(new Error('The vault is locked.'));
    return saveVault(passphrase, state);
  }

  /** Re-encrypts the unlocked vault under a new passphrase (at least 12 characters); the salt stays. */
  async changePassphrase(passphrase: string, state: S): Promise<StatusMessage> {
    if (!this.unlocked) return failed(new Error('The vault is locked.'));
    if (passphrase.length < MIN_PASSPHRASE_LENGTH) return failed(new Error(vaultTexts.tooShort));
    try {
      await this.serial(async () => {
        await saveVault(passphrase, state);
        this.passphrase = passphrase;
      });
      this.inStep(state);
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
      this.held(null, this.now());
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
  save: (text: string) => Promise<SaveOutcome>,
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
 * Decrypts a bundle file's text under the field's passphrase, changing
 * nothing: the decrypted object, or the failure as a red line.
 */
export async function openBundleFlow(passphrase: string, text: string): Promise<{ saved: unknown } | { message: StatusMessage }> {
  if (!passphrase) return { message: failed(new Error(vaultTexts.bundleNeedsPassphrase)) };
  try {
    return { saved: await importBundle(passphrase, text) };
  } catch (error) {
    return { message: failed(error) };
  }
}

export { vaultExists };
