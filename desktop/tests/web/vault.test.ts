// The vault and bundle envelope against an IndexedDB stand-in, with Web Crypto.
import 'fake-indexeddb/auto';
import { afterEach, describe, expect, it } from 'vitest';
import { openVaultDb, VAULT_KEY, vaultGet, vaultPut } from '../../src/app/vault/db';
import {
  exportBundle,
  importBundle,
  loadVault,
  saveVault,
  vaultExists,
  wipeVault,
  type VaultRecord,
} from '../../src/app/vault/vault';
import { exportBundleFlow, openBundleFlow, VaultSession, type StatusMessage, type VaultSaveFailure } from '../../src/app/vault/session';
import { unsavedSince } from '../../src/app/vault/in_step';
import type { SaveOutcome } from '../../src/app/save_export';
import { autoSaveFailedText, clockTime, importedBundleText, restoredVaultText } from '../../src/app/vault/messages';
import { MAX_SAVED_NESTING, randomBytes, SALT_BYTES, sealText } from '../../src/app/vault/envelope';
import { base64ToBytes } from '../../src/app/vault/base64';

const PASS = 'correct horse battery';
const state = {
  v: 2,
  activeWorkspaceId: 'default',
  workspaces: [{ id: 'default', name: 'Default Workspace — Zürich', tin: '', items: {} }],
  csvTemplates: [],
};

const stored = async () => (await vaultGet(VAULT_KEY)) as VaultRecord;

afterEach(async () => {
  await wipeVault();
});

describe('vault', () => {
  it('round-trips the state and keeps the salt across saves while the IV and data change', async () => {
    expect(await vaultExists()).toBe(false);
    await saveVault(PASS, state);
    expect(await vaultExists()).toBe(true);
    const first = await stored();
    expect(Object.keys(first).sort()).toEqual(['data', 'iv', 'salt', 'v']);
    expect(first.v).toBe(1);
    expect(base64ToBytes(first.salt)).toHaveLength(16);
    expect(base64ToBytes(first.iv)).toHaveLength(12);
    expect(await loadVault(PASS)).toEqual(state);

    await saveVault(PASS, state);
    const second = await stored();
    expect(second.salt).toBe(first.salt);
    expect(second.iv).not.toBe(first.iv);
    expect(second.data).not.toBe(first.data);
    expect(await loadVault(PASS)).toEqual(state);
  });

  it('names a missing vault, and a wrong passphrase or a damaged record as a wrong passphrase', async () => {
    await expect(loadVault(PASS)).rejects.toThrow('No vault found on this browser.');
    await saveVault(PASS, state);
    const good = await stored();
    await expect(loadVault('not the passphrase')).rejects.toThrow('Wrong passphrase.');
    const damaged: unknown[] = [
      { ...good, data: good.data.slice(0, -4) + 'AAAA' },
      { ...good, iv: '***' },
      { v: 1 },
      'text, not a record',
    ];
    for (const record of damaged) {
      await vaultPut(VAULT_KEY, record);
      await expect(loadVault(PASS)).rejects.toThrow('Wrong passphrase.');
    }
  });

  it('wipes while another page holds the database open, and leaves no vault behind', async () => {
    await saveVault(PASS, state);
    const otherPage = await openVaultDb();
    await wipeVault();
    expect(await vaultExists()).toBe(false);
    otherPage.close();
  });
});

describe('bundles', () => {
  it('draws a new salt for every export and opens under its passphrase', async () => {
    const a = JSON.parse(await exportBundle(PASS, state)) as VaultRecord;
    const b = JSON.parse(await exportBundle(PASS, state)) as VaultRecord;
    expect(a.v).toBe(1);
    expect(a.salt).not.toBe(b.salt);
    expect(a.iv).not.toBe(b.iv);
    expect(await importBundle(PASS, JSON.stringify(b))).toEqual(state);
  });

  it('rejects text that is not an envelope with its own messages', async () => {
    const good = JSON.parse(await exportBundle(PASS, state)) as VaultRecord;
    let jsonMessage = '';
    try {
      JSON.parse('not json');
    } catch (error) {
      jsonMessage = (error as Error).message;
    }
    await expect(importBundle(PASS, 'not json')).rejects.toThrow(jsonMessage);
    for (const envelope of [null, [], 'text', { ...good, v: 2 }, { ...good, iv: undefined }, { ...good, salt: '' }]) {
      await expect(importBundle(PASS, JSON.stringify(envelope))).rejects.toThrow(
        'Invalid Quorvane encrypted workspace bundle.',
      );
    }
    await expect(importBundle('wrong passphrase!', JSON.stringify(good))).rejects.toThrow(
      'Wrong passphrase for this encrypted bundle.',
    );
    await expect(importBundle(PASS, JSON.stringify({ ...good, data: 'AAAA' }))).rejects.toThrow(
      'Wrong passphrase for this encrypted bundle.',
    );
  });

  it('tells a bundle that does not open, and counts what a restore brings', async () => {
    const text = await exportBundle(PASS, { ...state, csvTemplates: [{}, {}] });
    expect(await openBundleFlow('another passphrase', text)).toEqual({
      message: { ok: false, text: 'Wrong passphrase for this encrypted bundle.' },
    });
    expect(await openBundleFlow('', text)).toEqual({
      message: { ok: false, text: 'Enter the bundle passphrase above first.' },
    });
    const right = await openBundleFlow(PASS, text);
    expect(right).toEqual({ saved: { ...state, csvTemplates: [{}, {}] } });
    expect(importedBundleText((right as { saved: unknown }).saved)).toBe('Imported bundle: 1 workspace, 2 CSV templates.');
    expect(restoredVaultText({ items: {} })).toBe('Restored 1 workspace.');
    expect(restoredVaultText({ workspaces: [] })).toBe('Restored 1 workspace.');
    expect(restoredVaultText({ workspaces: [{}, {}], csvTemplates: [{}] })).toBe(
      'Restored 2 workspaces and 1 custom PM CSV template.',
    );
  });

  it('exports only under a passphrase of 12 characters or more, and says so only once the file was saved', async () => {
    const saved: string[] = [];
    const savedAs = (outcome: SaveOutcome) => async (text: string) => {
      saved.push(text);
      return outcome;
    };
    expect(await exportBundleFlow('elevenchars', state, savedAs('saved'))).toEqual({
      ok: false,
      text: 'Use at least 12 characters.',
    });
    expect(saved).toHaveLength(0);
    const cases: [SaveOutcome, StatusMessage | null][] = [
      ['saved', { ok: true, text: 'Encrypted workspace bundle exported.' }],
      // Cancelled in the save dialog: nothing to say.
      ['cancelled', null],
      // Not saved: told where exports' failures are told; the card claims nothing.
      ['failed', { ok: false, text: 'Not exported.' }],
    ];
    for (const [outcome, message] of cases) {
      expect(await exportBundleFlow('twelve chars', state, savedAs(outcome))).toEqual(message);
    }
    expect(saved).toHaveLength(3);
    expect(await importBundle('twelve chars', saved[0]!)).toEqual(state);
  });
});

describe('the vault session', () => {
  it('creates a vault only with 12 characters or more', async () => {
    const session = new VaultSession();
    expect(await session.create('elevenchars', state)).toEqual({ ok: false, text: 'Use at least 12 characters.' });
    expect(session.unlocked).toBe(false);
    expect(await vaultExists()).toBe(false);
    expect(await session.create('twelve chars', state)).toEqual({ ok: true, text: 'Vault created.' });
    expect(session.unlocked).toBe(true);
  });

  it('saves under the passphrase that unlocked the vault, whatever is typed afterwards', async () => {
    await saveVault(PASS, state);
    const { salt } = await stored();
    const session = new VaultSession();
    const restored: unknown[] = [];
    expect(await session.unlock('a wrong passphrase', (s) => restored.push(s))).toEqual({
      ok: false,
      text: 'Wrong passphrase.',
    });
    expect(session.unlocked).toBe(false);
    expect(restored).toEqual([]);
    expect(await session.unlock(PASS, (s) => restored.push(s))).toEqual({
      ok: true,
      text: 'Vault unlocked and restored.',
    });
    expect(restored).toEqual([state]);

    // A keystroke in the field after unlocking: the field now reads PASS + 'x'.
    const later = { ...state, activeWorkspaceId: 'ws-2' };
    expect(session.differsFrom(PASS + 'x')).toBe(true);
    expect(await session.save({ state: later, workspaceCount: 1 })).toEqual({ ok: true, text: 'Saved 1 workspace(s).' });
    await session.autoSave(later);
    expect(await loadVault(PASS)).toEqual(later);
    await expect(loadVault(PASS + 'x')).rejects.toThrow('Wrong passphrase.');

    // Changing the passphrase is its own act; the salt stays.
    expect(await session.changePassphrase('short', later)).toEqual({ ok: false, text: 'Use at least 12 characters.' });
    expect(await session.changePassphrase('a new passphrase', later)).toEqual({
      ok: true,
      text: 'Vault passphrase changed.',
    });
    await session.autoSave(state);
    expect(await loadVault('a new passphrase')).toEqual(state);
    expect((await stored()).salt).toBe(salt);
  });

  it('stops saving once locked or wiped, even with a save in flight', async () => {
    const session = new VaultSession();
    await session.create(PASS, state);
    const inFlight = session.autoSave({ ...state, activeWorkspaceId: 'late' });
    expect(await session.wipe()).toEqual({ ok: true, text: 'Vault wiped from this browser.' });
    await inFlight;
    expect(session.unlocked).toBe(false);
    await session.autoSave(state);
    expect(await vaultExists()).toBe(false);
    expect(await session.save({ state, workspaceCount: 1 })).toEqual({ ok: false, text: 'The vault is locked.' });
  });
});

/** Replaces a method of a prototype until the returned function puts it back. */
function replaceMethod<T extends object>(proto: T, name: keyof T, method: unknown): () => void {
  const original = proto[name];
  Object.assign(proto, { [name]: method });
  return () => Object.assign(proto, { [name]: original });
}

// Ways the browser's store refuses a write.
const refusals = [
  {
    store: 'full',
    reason: 'this browser has no room left to store the vault',
    refuse: () =>
      replaceMethod(IDBObjectStore.prototype, 'put', () => {
        throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
      }),
  },
  {
    store: 'closing',
    reason: 'The database connection is closing.',
    refuse: () =>
      replaceMethod(IDBDatabase.prototype, 'transaction', () => {
        throw new DOMException('The database connection is closing.', 'InvalidStateError');
      }),
  },
  {
    // The failed request tells why, as a full disk does in a browser; the transaction only aborts after.
    store: 'refusing the request',
    reason: 'a constraint was not satisfied',
    refuse: () => {
      const put = IDBObjectStore.prototype.put;
      return replaceMethod(IDBObjectStore.prototype, 'put', function (this: IDBObjectStore, value: unknown, key?: IDBValidKey) {
        return put.call(this, value, key) && this.add(value, key);
      });
    },
  },
];

describe('a failed automatic save', () => {
  it.each(refusals)('is told with what failed (store $store) until a save goes through', async ({ reason, refuse }) => {
    const created = Date.UTC(2026, 2, 2, 9, 30);
    let now = created;
    const reports: (VaultSaveFailure | null)[] = [];
    const session = new VaultSession((failure) => reports.push(failure), () => now);
    await session.create(PASS, state);
    expect(reports).toEqual([null]);

    now += 5 * 60_000;
    const putBack = refuse();
    try {
      await session.autoSave({ ...state, activeWorkspaceId: 'first change' });
      // The next change tries again; what is missing still dates from the vault's creation.
      now += 60_000;
      await session.autoSave({ ...state, activeWorkspaceId: 'second change' });
    } finally {
      putBack();
    }
    const failures = reports.slice(1) as VaultSaveFailure[];
    expect(failures).toHaveLength(2);
    for (const failure of failures) {
      expect(failure.reason).toContain(reason);
      expect(failure.since).toBe(created);
    }
    expect(await loadVault(PASS)).toEqual(state);

    const later = { ...state, activeWorkspaceId: 'third change' };
    await session.autoSave(later);
    expect(reports.at(-1)).toBeNull();
    expect(await loadVault(PASS)).toEqual(later);
  });

  it('reads as what failed and since when the vault lacks the changes', () => {
    const since = Date.UTC(2026, 2, 2, 9, 30);
    expect(autoSaveFailedText({ reason: 'this browser has no room left to store the vault', since })).toBe(
      `Automatic save failed: this browser has no room left to store the vault. Changes since ${clockTime(since)} are not in the vault.`,
    );
    expect(autoSaveFailedText({ reason: 'The database connection is closing.', since })).toBe(
      `Automatic save failed: The database connection is closing. Changes since ${clockTime(since)} are not in the vault.`,
    );
  });
});

describe('changes the vault lacks', () => {
  const since = Date.UTC(2026, 2, 2, 9, 30);

  it('are what differs from the state the vault last held in this page, a change undone being none', () => {
    const workspaces = [{ id: 'default', items: {} }];
    const csvTemplates: unknown[] = [];
    const held = { workspaces, csvTemplates, since };
    const cases = [
      { what: 'the vault never held the page here', held: null, current: { workspaces: [{ id: 'x' }], csvTemplates }, unsaved: null },
      { what: 'the same state', held, current: { workspaces, csvTemplates }, unsaved: null },
      { what: 'a change undone', held, current: { workspaces: [{ id: 'default', items: {} }], csvTemplates: [] }, unsaved: null },
      { what: 'a work item changed', held, current: { workspaces: [{ id: 'default', items: { a: 'appealed' } }], csvTemplates }, unsaved: since },
      { what: 'a template added', held, current: { workspaces, csvTemplates: [{ id: 't' }] }, unsaved: since },
    ];
    for (const c of cases) expect(unsavedSince(c.held, c.current), c.what).toBe(c.unsaved);
  });

  it('are kept by unlocking into the vault, or replaced by its state, as the user answers', async () => {
    await saveVault(PASS, state);
    const now = since + 10 * 60_000;
    const held: unknown[] = [];
    const session = new VaultSession<typeof state>(() => {}, () => now, (s, at) => held.push([s, at]));
    // A wrong passphrase is told before anything is asked.
    await expect(session.open('a wrong passphrase')).rejects.toThrow('Wrong passphrase.');
    expect(await session.open(PASS)).toEqual(state);
    expect(session.unlocked).toBe(false);

    const changed = { ...state, workspaces: [{ ...state.workspaces[0]!, items: { 'claim-1': 'appealed' } }] };
    expect(await session.unlockKeeping(PASS, changed, since)).toEqual({
      ok: true,
      text: `Vault unlocked. Your changes since ${clockTime(since)} were saved to it.`,
    });
    expect(session.unlocked).toBe(true);
    expect(await loadVault(PASS)).toEqual(changed);
    expect(held).toEqual([[changed, now]]);

    // Replacing restores the vault's state and unlocks; the restore records what the page then holds.
    const other = new VaultSession<typeof state>(() => {}, () => now, (s, at) => held.push([s, at]));
    const restored: unknown[] = [];
    expect(other.unlockRestoring(PASS, await other.open(PASS), (s, at) => restored.push([s, at]))).toEqual({
      ok: true,
      text: 'Vault unlocked and restored.',
    });
    expect(restored).toEqual([[changed, now]]);
    expect(other.unlocked).toBe(true);
    expect(held).toHaveLength(1);
    await other.wipe();
    expect(held.at(-1)).toEqual([null, now]);
  });

  it('stay unlocked and told when they could not be written into the vault', async () => {
    await saveVault(PASS, state);
    const reports: (VaultSaveFailure | null)[] = [];
    const session = new VaultSession((failure) => reports.push(failure), () => since + 60_000);
    const changed = { ...state, activeWorkspaceId: 'changed' };
    const putBack = refusals[0]!.refuse();
    try {
      expect(await session.unlockKeeping(PASS, changed, since)).toEqual({
        ok: false,
        text: 'Vault unlocked, but your changes could not be saved to it: this browser has no room left to store the vault.',
      });
      expect(session.unlocked).toBe(true);
      // A later automatic save that fails too dates the missing changes from the same time.
      await session.autoSave(changed);
    } finally {
      putBack();
    }
    expect(reports.at(-1)).toEqual({ reason: 'this browser has no room left to store the vault', since });
    expect(await loadVault(PASS)).toEqual(state);
    await session.autoSave(changed);
    expect(await loadVault(PASS)).toEqual(changed);
  });
});

describe('a saved state nested too deeply', () => {
  const nested = (depth: number) => '['.repeat(depth) + ']'.repeat(depth);
  const bundleOf = async (text: string) => JSON.stringify(await sealText(PASS, randomBytes(SALT_BYTES), text));

  it('is refused by name, as a bundle or as the vault, and nothing is restored', async () => {
    const restored: unknown[] = [];
    const deep = `{"v":2,"workspaces":${nested(100_000)}}`;
    const tooDeep = 'This bundle could not be read: it is nested too deeply. Nothing was restored.';
    await expect(importBundle(PASS, await bundleOf(deep))).rejects.toThrow(tooDeep);
    expect(await openBundleFlow(PASS, await bundleOf(deep))).toEqual({ message: { ok: false, text: tooDeep } });
    // The bundle file itself nested deeply.
    await expect(importBundle(PASS, `{"v":1,"x":${nested(100_000)}}`)).rejects.toThrow(tooDeep);

    await vaultPut(VAULT_KEY, await sealText(PASS, randomBytes(SALT_BYTES), deep));
    const vaultTooDeep = 'The vault could not be read: it is nested too deeply. Nothing was restored.';
    await expect(loadVault(PASS)).rejects.toThrow(vaultTooDeep);
    expect(await new VaultSession().unlock(PASS, (s) => restored.push(s))).toEqual({ ok: false, text: vaultTooDeep });
    expect(restored).toEqual([]);
  });

  it('is read up to the deepest nesting allowed', async () => {
    // The state object itself is the first level.
    const deepest = `{"v":2,"x":${nested(MAX_SAVED_NESTING - 1)}}`;
    expect(await importBundle(PASS, await bundleOf(deepest))).toEqual(JSON.parse(deepest));
    const deeper = `{"v":2,"x":${nested(MAX_SAVED_NESTING)}}`;
    await expect(importBundle(PASS, await bundleOf(deeper))).rejects.toThrow(/nested too deeply/);
  });
});
