// The encrypted vault in IndexedDB and the encrypted bundle files. Both hold a
// saved state (any JSON value) in the same envelope; the vault keeps the salt
// it was created with and draws a new initialisation vector on every save,
// each bundle draws both anew.
import { VAULT_KEY, vaultGet, vaultPut } from './db';
import { base64ToBytes } from './base64';
import { NestedTooDeeply, openState, randomBytes, readSavedJson, SALT_BYTES, sealState, type VaultRecord } from './envelope';
import { vaultTexts } from './messages';

/** Encrypts the state and writes it as the vault record, keeping a stored record's salt. */
export async function saveVault(passphrase: string, state: unknown): Promise<void> {
  const stored = (await vaultGet(VAULT_KEY)) as Partial<VaultRecord> | undefined;
  const salt = stored && typeof stored.salt === 'string' ? base64ToBytes(stored.salt) : randomBytes(SALT_BYTES);
  await vaultPut(VAULT_KEY, await sealState(passphrase, salt, state));
}

/** Decrypts the stored vault. */
export async function loadVault(passphrase: string): Promise<unknown> {
  const stored = await vaultGet(VAULT_KEY);
  if (stored === undefined) throw new Error(vaultTexts.noVault);
  try {
    return await openState(passphrase, (stored ?? {}) as Record<string, unknown>);
  } catch (error) {
    throw new Error(error instanceof NestedTooDeeply ? vaultTexts.vaultTooDeep : vaultTexts.wrongPassphrase);
  }
}

/** The JSON text of a bundle: the state under a new salt and initialisation vector. */
export async function exportBundle(passphrase: string, state: unknown): Promise<string> {
  return JSON.stringify(await sealState(passphrase, randomBytes(SALT_BYTES), state));
}

const filled = (value: unknown) => typeof value === 'string' && value !== '';

/**
 * Decrypts a bundle file's text. A text that is not JSON fails with the JSON
 * reader's message; one nested too deeply (outside or inside) is named so.
 */
export async function importBundle(passphrase: string, text: string): Promise<unknown> {
  let value: unknown;
  try {
    value = readSavedJson(text);
  } catch (error) {
    throw error instanceof NestedTooDeeply ? new Error(vaultTexts.bundleTooDeep) : error;
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) throw new Error(vaultTexts.invalidBundle);
  const envelope = value as Record<string, unknown>;
  if (envelope.v !== 1 || !filled(envelope.salt) || !filled(envelope.iv) || !filled(envelope.data)) {
    throw new Error(vaultTexts.invalidBundle);
  }
  try {
    return await openState(passphrase, envelope);
  } catch (error) {
    throw new Error(error instanceof NestedTooDeeply ? vaultTexts.bundleTooDeep : vaultTexts.wrongBundlePassphrase);
  }
}

export { vaultExists, wipeVault } from './db';
export type { VaultRecord } from './envelope';
