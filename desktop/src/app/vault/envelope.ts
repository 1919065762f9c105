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
export function sealState(passphrase: string, salt: Uint8Array<ArrayBuffer>, state: unknown): Promise<VaultRecord> {
  return sealText(passphrase, salt, JSON.stringify(state));
}

/** Encrypts a text (a state's JSON) under the passphrase and salt, with a new initialisation vector. */
export async function sealText(passphrase: string, salt: Uint8Array<ArrayBuffer>, text: string): Promise<VaultRecord> {
  const iv = randomBytes(IV_BYTES);
  const key = await deriveKey(passphrase, salt);
  const plain = new TextEncoder().encode(text);
  const sealed = await crypto.subtle.encrypt({ name: 'AES-GCM', iv, tagLength: 128 }, key, plain);
  return { v: 1, salt: bytesToBase64(salt), iv: bytesToBase64(iv), data: bytesToBase64(new Uint8Array(sealed)) };
}

/**
 * Nesting far deeper than any saved state the application writes (fewer than
 * ten levels), and far shallower than what exhausts the stack of a reader
 * that walks the value (restoring a state does).
 */
export const MAX_SAVED_NESTING = 100;

/** A saved value nested deeper than `MAX_SAVED_NESTING`: it is not read at all. */
export class NestedTooDeeply extends Error {
  constructor() {
    super('nested too deeply');
  }
}

/** Whether arrays and objects nest deeper than `limit` in the value (counted without recursion). */
function nestedDeeperThan(value: unknown, limit: number): boolean {
  const open: [unknown, number][] = [[value, 1]];
  while (open.length) {
    const [container, depth] = open.pop()!;
    if (typeof container !== 'object' || container === null) continue;
    if (depth > limit) return true;
    for (const child of Array.isArray(container) ? container : Object.values(container)) {
      if (typeof child === 'object' && child !== null) open.push([child, depth + 1]);
    }
  }
  return false;
}

/**
 * Reads saved JSON text. A value nested deeper than `MAX_SAVED_NESTING`, or so
 * deep that the JSON reader itself runs out of stack, throws `NestedTooDeeply`;
 * text that is not JSON throws the reader's own error.
 */
export function readSavedJson(text: string): unknown {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    if (error instanceof RangeError) throw new NestedTooDeeply();
    throw error;
  }
  if (nestedDeeperThan(value, MAX_SAVED_NESTING)) throw new NestedTooDeeply();
  return value;
}

/**
 * Decrypts an envelope and reads its JSON. Throws for a wrong passphrase, a
 * damaged or foreign envelope, bytes that are not UTF-8 and text that is not
 * JSON alike, which the callers turn into one message; a state nested too
 * deeply throws `NestedTooDeeply`, which they name as such.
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
  return readSavedJson(new TextDecoder('utf-8', { fatal: true }).decode(plain));
}
