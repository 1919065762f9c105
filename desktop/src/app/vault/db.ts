// The vault's IndexedDB storage: database "quorvane-vault", one object store
// "kv" with keys given on each write. Every operation opens its own connection
// and closes it when done, and a connection closes itself as soon as another
// page asks to delete or upgrade the database, so no page of the profile ever
// blocks "Wipe vault".

export const VAULT_DB_NAME = 'quorvane-vault';
export const VAULT_DB_VERSION = 1;
export const VAULT_STORE = 'kv';
/** The key of the vault record in the store. */
export const VAULT_KEY = 'state';

function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error('IndexedDB request failed'));
  });
}

/** Opens (and on first use creates) the vault database. The caller closes it. */
export function openVaultDb(): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    let request: IDBOpenDBRequest;
    try {
      request = indexedDB.open(VAULT_DB_NAME, VAULT_DB_VERSION);
    } catch (error) {
      reject(error);
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains(VAULT_STORE)) db.createObjectStore(VAULT_STORE);
    };
    request.onsuccess = () => {
      const db = request.result;
      db.onversionchange = () => db.close();
      resolve(db);
    };
    request.onerror = () => reject(request.error ?? new Error('Could not open the vault database'));
    request.onblocked = () => {
      // Another page still holds an older connection; the open completes once it closes.
    };
  });
}

async function withDb<T>(use: (db: IDBDatabase) => Promise<T>): Promise<T> {
  const db = await openVaultDb();
  try {
    return await use(db);
  } finally {
    db.close();
  }
}

/** Reads one value of "kv" in a read-only transaction; undefined when absent. */
export function vaultGet(key: string): Promise<unknown> {
  return withDb((db) => requestResult(db.transaction(VAULT_STORE, 'readonly').objectStore(VAULT_STORE).get(key)));
}

/** Writes one value of "kv" in a read-write transaction; completes with the transaction. */
export function vaultPut(key: string, value: unknown): Promise<void> {
  return withDb(
    (db) =>
      new Promise<void>((resolve, reject) => {
        const tx = db.transaction(VAULT_STORE, 'readwrite');
        tx.oncomplete = () => resolve();
        // The request that failed carries the reason (such as no room left); the
        // transaction's own error is set only once it aborts.
        tx.onerror = (event) =>
          reject((event.target as IDBRequest | null)?.error ?? tx.error ?? new Error('Could not write the vault'));
        tx.onabort = () => reject(tx.error ?? new Error('Writing the vault was aborted'));
        tx.objectStore(VAULT_STORE).put(value, key);
      }),
  );
}

/** True when a vault record is stored; any failure counts as false. */
export async function vaultExists(): Promise<boolean> {
  try {
    return (await vaultGet(VAULT_KEY)) !== undefined;
  } catch {
    return false;
  }
}

/**
 * Deletes the whole database. Completes on success, or when the deletion is
 * reported blocked: it then stays queued ahead of every later open of the
 * database, so no later read finds the old vault.
 */
export function wipeVault(): Promise<void> {
  return new Promise((resolve, reject) => {
    const request = indexedDB.deleteDatabase(VAULT_DB_NAME);
    request.onsuccess = () => resolve();
    request.onblocked = () => resolve();
    request.onerror = () => reject(request.error ?? new Error('Could not delete the vault'));
  });
}
