// The encrypted vault in the real desktop window: created in the Settings &
// vault view, kept by the web view in the application's data folder, and
// unlocked again after a restart of the application.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { closeApp, dataFolder, projectFixture, startApp, startDriver, stopDriver } from './harness.mjs';

const PASS = 'harbour lantern 1987';

before(startDriver);
after(stopDriver);

/** The files below a folder whose path names IndexedDB, with their sizes. */
function indexedDbFiles(folder) {
  return readdirSync(folder, { recursive: true })
    .map((path) => join(folder, path))
    .filter((path) => /indexeddb/i.test(path) && statSync(path).isFile())
    .map((path) => ({ path, size: statSync(path).size }));
}

test('the vault survives a restart of the application', async () => {
  let session = await startApp([projectFixture('remit_full.835')]);
  try {
    await session.waitForText(/1 ERA file · [1-9]\d* payments/);
    await session.press('Settings & vault');
    await session.waitForText('Encrypted local vault & team handoff (optional)');
    await session.press('+ Add payer rule');
    await session.fill('input[placeholder="Payer name contains…"]', 'Acme Health');
    await session.fill('input[placeholder="Choose a passphrase (12+ characters)"]', PASS);
    await session.press('Create vault');
    await session.waitForText('Vault created.');
    await session.screenshot('window-vault-created');
  } finally {
    await closeApp(session);
  }
  // The web view keeps the database in the application's data folder.
  const files = indexedDbFiles(dataFolder);
  assert.ok(files.some((f) => f.size > 0), `no IndexedDB files below ${dataFolder}`);

  session = await startApp([]);
  try {
    await session.waitForText('Encrypted local vault detected on this browser');
    await session.press('Unlock vault');
    await session.fill('input[placeholder="Vault or bundle passphrase"]', PASS);
    await session.press('Unlock & restore vault');
    await session.waitForText('Restored 1 workspace.');
    await session.press('Done');
    await session.waitForText('Encrypted vault restored (1 workspace)');
    await session.press('Try the demo');
    await session.press('Settings & vault');
    await session.waitForText('Encrypted local vault & team handoff (optional)');
    assert.equal(await session.run('return document.querySelector(\'input[placeholder="Payer name contains…"]\').value'), 'Acme Health');
    await session.screenshot('window-vault-restored');
  } finally {
    await closeApp(session);
  }
});
