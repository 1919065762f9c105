// The encrypted envelope of a saved state, shared by the vault and the bundle
// files: PBKDF2-HMAC-SHA-256 (310000 iterations, 16-byte salt) derives an
// AES-GCM-256 key, which encrypts the compact JSON text of the state under a
// fresh 12-byte initialisation vector. No derived key outlives the call.
import { base64ToBytes, bytesToBase64 } from './base64';

export const vaultIterations = 310000;
export const SALT_BYTES = 16;
export const IV_BYTES = 12;

/** The stored or exported envelope; every field always present. */
export interface VaultRecord {
  v: 1;
  salt: string;
  iv: string;
  data: string;
}

export function randomBytes(length: number): Uint8Array<ArrayBuffer> {
  return crypto.getRandomValues(new Uint8Array(length));
}

async function deriveKey(passphrase: string, salt: Uint8Array<ArrayBuffer>): Promise<CryptoKey> {
  const material = await crypto.subtle.importKey('raw', new TextEncoder().encode(passphrase), 'PBKDF2', false, [
    'deriveKey',
  ]);
  return crypto.subtle.deriveKey(
    { name: 'PBKDF2', hash: 'SHA-256', salt, iterations: vaultIterations },
    material,
    { name: 'AES-GCM', length: 256 },
    false,
    ['encrypt', 'decrypt'],
  );
}

/** Encrypts a state's JSON text under the passphrase and salt, with a new initialisation vector. */
export async function sealState(passphrase: string, salt: Uint8Array<ArrayBuffer>, state: unknown): Promise<VaultRecord> {
  const iv = randomBytes(IV_BYTES);
  const key = await deriveKey(passphrase, salt);
  const plain = new TextEncoder().encode(JSON.stringify(state));
  const sealed = await crypto.subtle.encrypt({ name: 'AES-GCM', iv, tagLength: 128 }, key, plain);
  return { v: 1, salt: bytesToBase64(salt), iv: bytesToBase64(iv), data: bytesToBase64(new Uint8Array(sealed)) };
}

/**
 * Decrypts an envelope and reads its JSON. Throws for a wrong passphrase, a
 * damaged or foreign envelope, bytes that are not UTF-8 and text that is not
 * JSON alike; the callers turn every such failure into one message.
 */
export async function openState(passphrase: string, record: { salt?: unknown; iv?: unknown; data?: unknown }): Promise<unknown> {
  if (typeof record.salt !== 'string' || typeof record.iv !== 'string' || typeof record.data !== 'string') {
    throw new Error('malformed envelope');
  }
  const key = await deriveKey(passphrase, base64ToBytes(record.salt));
  const plain = await crypto.subtle.decrypt(
    { name: 'AES-GCM', iv: base64ToBytes(record.iv), tagLength: 128 },
    key,
    base64ToBytes(record.data),
  );
  return JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(plain));
}
