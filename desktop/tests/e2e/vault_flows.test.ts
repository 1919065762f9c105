// The encrypted vault, the bundles, the Settings & vault view and the CSV
// mapping dialog in the built page, in Debian's Chromium: a vault created,
// saved (by hand and automatically, told when the store refuses), reloaded,
// unlocked and restored; known to the header, the landing page and the
// restore dialog as soon as it is created or wiped; a wipe with a second tab
// open; bundles exported and imported; the settings fields and payer rules;
// templates imported, exported and deleted; two practice-management CSV files
// dropped at once and mapped one after the other.
import { describe, expect, it } from 'vitest';
import type { Browser, BrowserContext, Page } from 'playwright-core';
import { seriousViolations } from './axe';
import { pageProblems } from './browser';
import { download, drop, fixture, serveBuiltPage, today } from './page_helpers';

const PASS = 'purple otter 42 ledger';

const served = serveBuiltPage();

/** One browser profile: its pages share the IndexedDB vault. */
async function profile(): Promise<BrowserContext> {
  return served.browser.newContext({ viewport: { width: 1400, height: 1000 }, acceptDownloads: true });
}

async function open(context: BrowserContext, query = ''): Promise<{ page: Page; problems: string[] }> {
  const page = await context.newPage();
  const problems = pageProblems(page);
  await page.goto(served.base + query);
  return { page, problems };
}

/** The sample data's workbench with the Settings & vault tab chosen. */
async function settingsTab(page: Page) {
  if (!new URL(page.url()).search.includes('demo=1')) await page.goto(`${served.base}?demo=1`);
  await page.getByRole('tab', { name: 'Settings & vault' }).click();
  await page.getByRole('heading', { name: 'Encrypted local vault & team handoff (optional)' }).waitFor();
}

async function leaveAndReturn(page: Page) {
  await page.getByRole('tab', { name: 'Trends' }).click();
  await page.getByRole('tab', { name: 'Settings & vault' }).click();
}

const vaultCard = (page: Page) =>
  page.locator('div').filter({ has: page.getByRole('heading', { name: 'Encrypted local vault & team handoff (optional)' }) }).last();
const templatesCard = (page: Page) =>
  page.locator('div').filter({ has: page.getByRole('heading', { name: /^Custom PM CSV mapping templates \(\d+\)$/ }) }).last();
const passphrase = (page: Page) => vaultCard(page).locator('input[type=password]');
/** What became of the practice-management CSV files, told beside the files. */
const csvNotices = (page: Page) => page.getByRole('alert', { name: 'CSV imports' });
const status = (scope: ReturnType<Page['locator']>) => scope.getByRole('status');
/** A failure line that says nothing was done: red, and announced as an alert. */
async function failureLine(scope: ReturnType<Page['locator']>, text: string) {
  const line = scope.getByRole('alert').filter({ hasText: text });
  await line.waitFor();
  expect(await line.evaluate((p) => p.className)).toContain('text-bad');
  expect(await scope.getByRole('status').filter({ hasText: text }).count()).toBe(0);
}

/** The stored vault record as it lies in IndexedDB, or null. */
function storedRecord(page: Page): Promise<{ salt: string; iv: string; data: string } | null> {
  return page.evaluate(
    () =>
      new Promise((done, fail) => {
        const open = indexedDB.open('quorvane-vault', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('kv');
        open.onerror = () => fail(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const get = db.transaction('kv').objectStore('kv').get('state');
          get.onsuccess = () => {
            db.close();
            done(get.result ?? null);
          };
          get.onerror = () => fail(get.error);
        };
      }),
  );
}

const payerPattern = (page: Page) => page.getByRole('textbox', { name: 'Payer name contains' });

/**
 * Counts every write of the vault record as the page makes it; while `full`
 * is on, the store refuses every write as a full disk would.
 */
async function refusableStore(page: Page) {
  await page.addInitScript(() => {
    const put = IDBObjectStore.prototype.put;
    const counter = window as unknown as { vaultWrites: number; vaultFull: boolean };
    counter.vaultWrites = 0;
    IDBObjectStore.prototype.put = function (this: IDBObjectStore, ...args: Parameters<IDBObjectStore['put']>) {
      if (this.name === 'kv') {
        if (counter.vaultFull) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        counter.vaultWrites += 1;
      }
      return put.apply(this, args);
    };
  });
  return {
    writes: () => page.evaluate(() => (window as unknown as { vaultWrites: number }).vaultWrites),
    full: (on: boolean) => page.evaluate((value) => ((window as unknown as { vaultFull: boolean }).vaultFull = value), on),
  };
}

/** The line a failed automatic save shows in the vault card and in the header. */
const alarm = /^Automatic save failed: this browser has no room left to store the vault\. Changes since .+ are not in the vault\.$/;
const alarms = (page: Page) => ({
  cardAlarm: () => vaultCard(page).getByRole('alert').filter({ hasText: alarm }),
  headerAlarm: () => page.locator('header').getByRole('alert').filter({ hasText: alarm }),
});

/** The question asked before a restore would replace changes the vault lacks. */
const unsavedQuestion = (scope: ReturnType<Page['locator']>) => scope.getByRole('group', { name: 'Changes not in the vault' });
const unlockQuestion = /^Your changes since \d.+ are not in the vault\. Restoring the vault would replace them with its saved state, and they would be lost\.$/;
const bundleQuestion = /^Your changes since \d.+ are not in the vault\. Importing this bundle would replace them, and they would be lost\.$/;

describe('the encrypted vault', () => {
  it('is created, saved under its own passphrase, restored after a reload, and wiped with a second tab open', async () => {
    const context = await profile();
    const { page, problems } = await open(context, '?demo=1');
    await settingsTab(page);
    await page.getByRole('button', { name: '+ Add payer rule' }).click();
    await payerPattern(page).fill('Acme Health');

    await passphrase(page).fill('eleven char');
    await vaultCard(page).getByRole('button', { name: 'Create vault' }).click();
    await status(vaultCard(page)).filter({ hasText: 'Use at least 12 characters.' }).waitFor();
    expect(await storedRecord(page)).toBeNull();
    await passphrase(page).fill(PASS);
    await vaultCard(page).getByRole('button', { name: 'Create vault' }).click();
    await status(vaultCard(page)).filter({ hasText: 'Vault created.' }).waitFor();
    const created = (await storedRecord(page))!;

    // A stray keystroke in the field changes nothing about what the vault opens with.
    await passphrase(page).press('End');
    await passphrase(page).press('x');
    await vaultCard(page).getByRole('button', { name: 'Save now' }).click();
    await status(vaultCard(page)).filter({ hasText: 'Saved 1 workspace(s).' }).waitFor();
    const saved = (await storedRecord(page))!;
    expect(saved.salt).toBe(created.salt);
    expect(saved.iv).not.toBe(created.iv);

    // Automatic save: 800 ms after the last change.
    await page.getByRole('switch', { name: 'Auto-save while unlocked' }).click();
    await payerPattern(page).fill('Acme Health Plan');
    await expect.poll(async () => (await storedRecord(page))!.iv).not.toBe(saved.iv);

    // Leaving the tab locks the vault and forgets the passphrase.
    await leaveAndReturn(page);
    expect(await passphrase(page).inputValue()).toBe('');
    expect(await page.getByRole('switch', { name: 'Auto-save while unlocked' }).getAttribute('aria-checked')).toBe('false');
    expect(await vaultCard(page).getByRole('button', { name: 'Save now' }).isDisabled()).toBe(true);
    expect(await vaultCard(page).getByRole('button', { name: 'Unlock & restore' }).isVisible()).toBe(true);

    // A new page of the same profile: the landing page offers the vault.
    await page.goto(served.base);
    await page.getByText('Encrypted local vault detected on this browser').waitFor();
    await page.getByRole('button', { name: 'Unlock vault' }).first().click();
    const dialog = page.getByRole('dialog', { name: 'Unlock encrypted local vault' });
    const field = dialog.getByPlaceholder('Vault or bundle passphrase');
    await field.fill(PASS + 'x');
    await field.press('Enter');
    await status(dialog).filter({ hasText: 'Wrong passphrase.' }).waitFor();
    await field.fill(PASS);
    await field.press('Enter');
    await status(dialog).filter({ hasText: 'Restored 1 workspace.' }).waitFor();
    expect(await field.inputValue()).toBe('');
    await dialog.getByRole('button', { name: 'Done' }).click();
    await page.getByText('Encrypted vault restored (1 workspace)').waitFor();
    await page.getByRole('button', { name: 'Try the demo' }).first().click();
    await page.getByRole('tab', { name: 'Settings & vault' }).click();
    expect(await payerPattern(page).inputValue()).toBe('Acme Health Plan');

    // Unlocked in two tabs at once; the wipe in one still goes through.
    await passphrase(page).fill(PASS);
    await vaultCard(page).getByRole('button', { name: 'Unlock & restore' }).click();
    await status(vaultCard(page)).filter({ hasText: 'Vault unlocked and restored.' }).waitFor();
    // Changing the passphrase is its own act.
    await passphrase(page).fill(`${PASS} renewed`);
    await vaultCard(page).getByRole('button', { name: 'Change passphrase' }).click();
    await status(vaultCard(page)).filter({ hasText: 'Vault passphrase changed.' }).waitFor();
    expect((await storedRecord(page))!.salt).toBe(created.salt);
    await leaveAndReturn(page);
    await passphrase(page).fill(PASS);
    await vaultCard(page).getByRole('button', { name: 'Unlock & restore' }).click();
    await status(vaultCard(page)).filter({ hasText: 'Wrong passphrase.' }).waitFor();
    await passphrase(page).fill(`${PASS} renewed`);
    await vaultCard(page).getByRole('button', { name: 'Unlock & restore' }).click();
    await status(vaultCard(page)).filter({ hasText: 'Vault unlocked and restored.' }).waitFor();

    const second = await open(context, '?demo=1');
    await settingsTab(second.page);
    await passphrase(second.page).fill(`${PASS} renewed`);
    await vaultCard(second.page).getByRole('button', { name: 'Unlock & restore' }).click();
    await status(vaultCard(second.page)).filter({ hasText: 'Vault unlocked and restored.' }).waitFor();
    // The second tab also holds a connection that never lets go, as an older page would.
    await second.page.evaluate(
      () =>
        new Promise<void>((done, fail) => {
          const request = indexedDB.open('quorvane-vault', 1);
          request.onsuccess = () => {
            (window as unknown as { held: IDBDatabase }).held = request.result;
            done();
          };
          request.onerror = () => fail(request.error);
        }),
    );
    await vaultCard(page).getByRole('button', { name: 'Wipe vault' }).click();
    await status(vaultCard(page)).filter({ hasText: 'Vault wiped from this browser.' }).waitFor();
    expect(await passphrase(page).inputValue()).toBe('');
    expect(await vaultCard(page).getByRole('button', { name: 'Create vault' }).isVisible()).toBe(true);
    // The deletion waits for that connection; once it closes, no vault is left.
    await second.page.evaluate(() => (window as unknown as { held: IDBDatabase }).held.close());
    expect(await storedRecord(page)).toBeNull();
    await page.goto(served.base);
    await page.getByRole('button', { name: 'Vault / templates' }).waitFor();
    expect(await page.getByText('Encrypted local vault detected on this browser').count()).toBe(0);
    expect([...problems, ...second.problems]).toEqual([]);
    await context.close();
  });

  it('is known to the page from the moment it is created or wiped: the header, the landing page and the restore dialog follow', async () => {
    const context = await profile();
    const { page, problems } = await open(context, '?demo=1');
    await settingsTab(page);
    await passphrase(page).fill(PASS);
    await vaultCard(page).getByRole('button', { name: 'Create vault' }).click();
    await status(vaultCard(page)).filter({ hasText: 'Vault created.' }).waitFor();
    await page.getByRole('button', { name: 'Clear all' }).click();
    await page.getByText('Encrypted local vault detected on this browser').waitFor();
    const unlock = page.locator('header').getByRole('button', { name: 'Unlock vault' });
    await unlock.click();
    const dialog = page.getByRole('dialog', { name: 'Unlock encrypted local vault' });
    await dialog.getByRole('button', { name: 'Unlock & restore vault' }).waitFor();
    await dialog.getByRole('button', { name: 'Done' }).click();
    // Closed, the dialog gives the focus back to the header's button that opened it.
    await expect.poll(() => unlock.evaluate((element) => element === document.activeElement)).toBe(true);

    await page.getByRole('button', { name: 'Try the demo' }).first().click();
    await page.getByRole('tab', { name: 'Settings & vault' }).click();
    await vaultCard(page).getByRole('button', { name: 'Wipe vault' }).click();
    await status(vaultCard(page)).filter({ hasText: 'Vault wiped from this browser.' }).waitFor();
    await page.getByRole('button', { name: 'Clear all' }).click();
    await page.locator('header').getByRole('button', { name: 'Vault / templates' }).click();
    await dialog.getByRole('button', { name: 'Import encrypted bundle' }).waitFor();
    expect(await dialog.getByRole('button', { name: 'Unlock & restore vault' }).count()).toBe(0);
    expect(await page.getByText('Encrypted local vault detected on this browser').count()).toBe(0);
    expect(problems).toEqual([]);
    await context.close();
  });

  it('saves automatically 800 ms after the last change, and only while unlocked with the switch on', async () => {
    const context = await profile();
    const page = await context.newPage();
    const problems = pageProblems(page);
    const { writes, full } = await refusableStore(page);
    await page.clock.install();
    await page.goto(`${served.base}?demo=1`);
    await settingsTab(page);
    await passphrase(page).fill(PASS);
    await vaultCard(page).getByRole('button', { name: 'Create vault' }).click();
    await status(vaultCard(page)).filter({ hasText: 'Vault created.' }).waitFor();
    expect(await writes()).toBe(1);
    // From here the page's timers run only as the test moves its clock.
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));

    // Switched off: a change is not saved.
    await page.getByRole('button', { name: '+ Add payer rule' }).click();
    await page.clock.runFor(2000);
    // Switched on: each change within 800 ms restarts the wait, so a burst is one save.
    await page.getByRole('switch', { name: 'Auto-save while unlocked' }).click();
    await page.clock.runFor(700);
    await payerPattern(page).fill('A');
    await page.clock.runFor(700);
    await payerPattern(page).fill('Acme');
    await page.clock.runFor(799);
    expect(await writes()).toBe(1);
    await page.clock.runFor(1);
    await expect.poll(writes).toBe(2);

    // A store that refuses the write: the vault card and the header say what
    // failed and since when the vault lacks the changes, until a save goes
    // through; the next change tries again.
    const { cardAlarm, headerAlarm } = alarms(page);
    await full(true);
    await payerPattern(page).fill('Acme H');
    await page.clock.runFor(800);
    await cardAlarm().waitFor();
    await headerAlarm().waitFor();
    await full(false);
    await payerPattern(page).fill('Acme');
    await page.clock.runFor(800);
    await expect.poll(writes).toBe(3);
    await expect.poll(() => page.getByText(alarm).count()).toBe(0);

    // Failed again, then the tab left: the header still tells it and leads back to the vault card.
    await full(true);
    await payerPattern(page).fill('Acme Health');
    await page.clock.runFor(800);
    await headerAlarm().waitFor();
    await full(false);
    await page.getByRole('tab', { name: 'Trends' }).click();
    await headerAlarm().waitFor();
    await page.locator('header').getByRole('button', { name: 'Vault not saved' }).click();
    await cardAlarm().waitFor();

    // Leaving the tab locked the vault: nothing is saved any more.
    await payerPattern(page).fill('Acme Health Plan');
    await page.clock.runFor(2000);
    expect(await writes()).toBe(3);
    // Unlocking would replace the changes the vault lacks: the user is asked first.
    await passphrase(page).fill(PASS);
    await vaultCard(page).getByRole('button', { name: 'Unlock & restore' }).click();
    await unsavedQuestion(vaultCard(page)).getByRole('button', { name: 'Replace them with the vault’s saved state' }).click();
    await status(vaultCard(page)).filter({ hasText: 'Vault unlocked and restored.' }).waitFor();
    expect(await payerPattern(page).inputValue()).toBe('Acme');
    // The page holds what the vault holds again: the failure no longer holds.
    expect(await page.getByText(alarm).count()).toBe(0);
    await vaultCard(page).getByRole('button', { name: 'Save now' }).click();
    await status(vaultCard(page)).filter({ hasText: 'Saved 1 workspace(s).' }).waitFor();
    expect(await writes()).toBe(4);
    expect(problems).toEqual([]);
    await context.close();
  });

  it('asks before unlocking or importing a bundle over changes the vault lacks, and does what the answer says', async () => {
    const context = await profile();
    const page = await context.newPage();
    const problems = pageProblems(page);
    const { full } = await refusableStore(page);
    const { cardAlarm, headerAlarm } = alarms(page);
    const card = vaultCard(page);
    const question = unsavedQuestion(card);
    const unlock = async (phrase: string) => {
      await passphrase(page).fill(phrase);
      await card.getByRole('button', { name: 'Unlock & restore' }).click();
    };
    await page.goto(`${served.base}?demo=1`);
    await settingsTab(page);
    await passphrase(page).fill(PASS);
    await card.getByRole('button', { name: 'Create vault' }).click();
    await status(card).filter({ hasText: 'Vault created.' }).waitFor();
    await page.getByRole('button', { name: '+ Add payer rule' }).click();
    await payerPattern(page).fill('Kept Health');

    // The automatic save fails; leaving the tab locks the vault with the change missing from it.
    await full(true);
    await page.getByRole('switch', { name: 'Auto-save while unlocked' }).click();
    await cardAlarm().waitFor();
    await full(false);
    await leaveAndReturn(page);
    // A wrong passphrase is told before anything is asked.
    await unlock('not the passphrase');
    await status(card).filter({ hasText: 'Wrong passphrase.' }).waitFor();
    expect(await question.count()).toBe(0);
    await unlock(PASS);
    await question.getByText(unlockQuestion).waitFor();
    expect(await seriousViolations(page)).toEqual([]);
    // The first answer keeps the changes: Enter on it never loses work.
    expect(await question.getByRole('button', { name: 'Keep my changes and save them to the vault' }).evaluate((b) => b === document.activeElement)).toBe(true);
    await question.getByRole('button', { name: 'Cancel' }).click();
    await status(card).filter({ hasText: 'Nothing was restored: your changes are kept.' }).waitFor();
    expect(await card.getByRole('button', { name: 'Save now' }).isDisabled()).toBe(true);
    expect(await payerPattern(page).inputValue()).toBe('Kept Health');
    await headerAlarm().waitFor();

    await unlock(PASS);
    await question.getByRole('button', { name: 'Keep my changes and save them to the vault' }).click();
    await status(card).filter({ hasText: /^Vault unlocked\. Your changes since \d.+ were saved to it\.$/ }).waitFor();
    expect(await page.getByText(alarm).count()).toBe(0);
    expect(await card.getByRole('button', { name: 'Save now' }).isEnabled()).toBe(true);
    expect(await payerPattern(page).inputValue()).toBe('Kept Health');
    // The vault holds them: another page of the profile restores them, without a question (it never held the vault's state).
    const other = await open(context, '?demo=1');
    await settingsTab(other.page);
    await passphrase(other.page).fill(PASS);
    await vaultCard(other.page).getByRole('button', { name: 'Unlock & restore' }).click();
    await status(vaultCard(other.page)).filter({ hasText: 'Vault unlocked and restored.' }).waitFor();
    expect(await payerPattern(other.page).inputValue()).toBe('Kept Health');
    await other.page.close();

    // With nothing unsaved, unlocking restores at once.
    await leaveAndReturn(page);
    await unlock(PASS);
    await status(card).filter({ hasText: 'Vault unlocked and restored.' }).waitFor();
    expect(await question.count()).toBe(0);

    // A change while unlocked without the automatic save, then the vault's state chosen over it.
    await payerPattern(page).fill('Lost Health');
    await unlock(PASS);
    await question.getByRole('button', { name: 'Replace them with the vault’s saved state' }).click();
    await status(card).filter({ hasText: 'Vault unlocked and restored.' }).waitFor();
    expect(await payerPattern(page).inputValue()).toBe('Kept Health');

    // A bundle over changes the vault lacks: kept, then replaced.
    const bundle = await download(page, () => card.getByRole('button', { name: 'Export encrypted bundle' }).click());
    const file = { name: bundle.name, mimeType: 'application/json', buffer: bundle.bytes };
    await payerPattern(page).fill('Newer Health');
    await card.locator('input[type=file]').setInputFiles(file);
    await question.getByText(bundleQuestion).waitFor();
    await question.getByRole('button', { name: 'Keep my changes' }).click();
    await status(card).filter({ hasText: 'Nothing was restored: your changes are kept.' }).waitFor();
    expect(await payerPattern(page).inputValue()).toBe('Newer Health');
    await card.locator('input[type=file]').setInputFiles(file);
    await question.getByRole('button', { name: 'Replace them with the bundle' }).click();
    await status(card).filter({ hasText: 'Encrypted workspace bundle imported.' }).waitFor();
    expect(await payerPattern(page).inputValue()).toBe('Kept Health');
    expect(problems).toEqual([]);
    await context.close();
  });

  it('asks in the restore dialog too, once files were cleared over changes the vault lacks', async () => {
    const context = await profile();
    const { page, problems } = await open(context, '?demo=1');
    await settingsTab(page);
    const card = vaultCard(page);
    await passphrase(page).fill(PASS);
    await card.getByRole('button', { name: 'Create vault' }).click();
    await status(card).filter({ hasText: 'Vault created.' }).waitFor();
    const bundle = await download(page, () => card.getByRole('button', { name: 'Export encrypted bundle' }).click());
    // The page, opened again, finds the vault and unlocks it; a change follows, then the files are cleared.
    await page.reload();
    await settingsTab(page);
    await passphrase(page).fill(PASS);
    await card.getByRole('button', { name: 'Unlock & restore' }).click();
    await status(card).filter({ hasText: 'Vault unlocked and restored.' }).waitFor();
    await page.getByRole('button', { name: '+ Add payer rule' }).click();
    await payerPattern(page).fill('Dialog Health');
    const created = (await storedRecord(page))!;
    await page.getByRole('button', { name: 'Clear all' }).click();

    await page.getByRole('button', { name: 'Vault ready (1)' }).click();
    const dialog = page.getByRole('dialog', { name: 'Unlock encrypted local vault' });
    const field = dialog.getByPlaceholder('Vault or bundle passphrase');
    const question = unsavedQuestion(dialog);
    await field.fill(PASS);
    await field.press('Enter');
    await question.getByText(unlockQuestion).waitFor();
    await question.getByRole('button', { name: 'Cancel' }).click();
    await status(dialog).filter({ hasText: 'Nothing was restored: your changes are kept.' }).waitFor();
    await field.press('Enter');
    await question.getByRole('button', { name: 'Keep my changes and save them to the vault' }).click();
    await status(dialog).filter({ hasText: /^Your changes since \d.+ were saved to the vault\.$/ }).waitFor();
    expect((await storedRecord(page))!.iv).not.toBe(created.iv);
    expect(await field.inputValue()).toBe('');

    // Templates loaded here are a change the vault lacks: a bundle over them asks, and replaces only when told.
    await dialog.locator('input[type=file]').nth(1).setInputFiles({ name: 'templates.json', mimeType: 'application/json', buffer: fixture('pm_csv/templates.json') });
    await status(dialog).filter({ hasText: 'Loaded 2 custom PM CSV templates.' }).waitFor();
    await field.fill(PASS);
    await dialog.locator('input[type=file]').first().setInputFiles({ name: bundle.name, mimeType: 'application/json', buffer: bundle.bytes });
    await question.getByText(bundleQuestion).waitFor();
    await question.getByRole('button', { name: 'Replace them with the bundle' }).click();
    await status(dialog).filter({ hasText: 'Imported bundle: 1 workspace.' }).waitFor();
    await dialog.getByRole('button', { name: 'Done' }).click();
    await page.getByRole('button', { name: 'Try the demo' }).first().click();
    await page.getByRole('tab', { name: 'Settings & vault' }).click();
    expect(await payerPattern(page).count()).toBe(0);
    expect(await templatesCard(page).getByRole('heading', { name: 'Custom PM CSV mapping templates (0)' }).count()).toBe(1);
    expect(problems).toEqual([]);
    await context.close();
  });

  it('moves workspaces between profiles as an encrypted bundle', async () => {
    const from = await profile();
    const { page, problems } = await open(from, '?demo=1');
    await page.getByRole('button', { name: '+ Isolate TIN 990000001' }).click();
    await settingsTab(page);
    await passphrase(page).fill('eleven char');
    expect(await vaultCard(page).getByRole('button', { name: 'Export encrypted bundle' }).isDisabled()).toBe(true);
    await passphrase(page).fill(PASS);
    const bundle = await download(page, () => vaultCard(page).getByRole('button', { name: 'Export encrypted bundle' }).click());
    await status(vaultCard(page)).filter({ hasText: 'Encrypted workspace bundle exported.' }).waitFor();
    expect(bundle.name).toBe(`quorvane_vault_${today()}.quorvane.json`);
    const envelope = JSON.parse(bundle.bytes.toString('utf8')) as Record<string, unknown>;
    expect(Object.keys(envelope).sort()).toEqual(['data', 'iv', 'salt', 'v']);
    expect(envelope.v).toBe(1);
    const again = await download(page, () => vaultCard(page).getByRole('button', { name: 'Export encrypted bundle' }).click());
    expect((JSON.parse(again.bytes.toString('utf8')) as { salt: string }).salt).not.toBe(envelope.salt);
    expect(bundle.bytes.toString()).not.toContain('990000001');
    const file = { name: bundle.name, mimeType: 'application/json', buffer: bundle.bytes };

    // Another profile: the settings view, then the restore dialog.
    const to = await profile();
    const other = await open(to, '?demo=1');
    await settingsTab(other.page);
    const chooser = (scope: ReturnType<Page['locator']>) => scope.locator('input[type=file]');
    await passphrase(other.page).fill('not the passphrase');
    await chooser(vaultCard(other.page)).setInputFiles(file);
    await status(vaultCard(other.page)).filter({ hasText: 'Wrong passphrase for this encrypted bundle.' }).waitFor();
    await chooser(vaultCard(other.page)).setInputFiles({ ...file, buffer: Buffer.from(JSON.stringify({ ...envelope, v: 2 })) });
    await status(vaultCard(other.page)).filter({ hasText: 'Invalid Quorvane encrypted workspace bundle.' }).waitFor();
    const selector = other.page.getByRole('combobox', { name: 'Client workspace' });
    expect(await selector.locator('option').count()).toBe(1);
    await passphrase(other.page).fill(PASS);
    await chooser(vaultCard(other.page)).setInputFiles(file);
    await status(vaultCard(other.page)).filter({ hasText: 'Encrypted workspace bundle imported.' }).waitFor();
    await expect.poll(() => selector.locator('option').count()).toBe(2);

    await other.page.goto(served.base);
    await other.page.getByRole('button', { name: 'Vault / templates' }).click();
    const dialog = other.page.getByRole('dialog', { name: 'Unlock encrypted local vault' });
    expect(await dialog.getByRole('button', { name: 'Unlock & restore vault' }).count()).toBe(0);
    await dialog.getByPlaceholder('Vault or bundle passphrase').fill(PASS);
    await chooser(dialog).first().setInputFiles(file);
    await status(dialog).filter({ hasText: 'Imported bundle: 2 workspaces.' }).waitFor();
    // Templates load in the same dialog.
    const templateChooser = chooser(dialog).nth(1);
    await templateChooser.setInputFiles({ name: 'junk.json', mimeType: 'application/json', buffer: Buffer.from('[1, 2]') });
    await failureLine(dialog, 'No valid PM CSV mapping templates found in that JSON file.');
    await templateChooser.setInputFiles({ name: 'templates.json', mimeType: 'application/json', buffer: fixture('pm_csv/templates.json') });
    await status(dialog).filter({ hasText: 'Loaded 2 custom PM CSV templates.' }).waitFor();
    expect([...problems, ...other.problems]).toEqual([]);
    await from.close();
    await to.close();
  });
});

describe('the Settings & vault view', () => {
  it('keeps numbers as typed, gives the defaults for 0 and no number, and edits payer rules', async () => {
    const context = await profile();
    const { page, problems } = await open(context, '?demo=1');
    await settingsTab(page);
    const unpaid = page.getByRole('spinbutton', { name: 'Flag submitted claims as unpaid after (days)' });
    const samples = page.getByRole('spinbutton', { name: 'Minimum samples for an underpayment baseline' });
    await unpaid.fill('400');
    await samples.fill('0');
    expect(await samples.inputValue()).toBe('0');
    await leaveAndReturn(page);
    expect(await unpaid.inputValue()).toBe('400');
    expect(await samples.inputValue()).toBe('5');
    // A fraction counts as its whole days; the analysis (and with it the tabs) goes on.
    await unpaid.fill('12.5');
    await leaveAndReturn(page);
    expect(await unpaid.inputValue()).toBe('12');
    // A keystroke that leaves no number: the default.
    await unpaid.fill('');
    await unpaid.pressSequentially('-');
    await leaveAndReturn(page);
    expect(await unpaid.inputValue()).toBe('30');

    await page.getByRole('button', { name: '+ Add payer rule' }).click();
    await page.getByRole('button', { name: '+ Add payer rule' }).click();
    const rules = page.getByTestId('payer-rule');
    expect(await rules.count()).toBe(2);
    await payerPattern(page).first().fill('Medicaid of Ohio');
    await rules.first().getByRole('spinbutton', { name: 'Appeal' }).fill('');
    await rules.nth(1).getByRole('spinbutton', { name: 'Filing' }).fill('120');
    await leaveAndReturn(page);
    expect(await rules.first().getByRole('spinbutton', { name: 'Appeal' }).inputValue()).toBe('0');
    expect(await rules.first().getByRole('spinbutton', { name: 'Filing' }).inputValue()).toBe('90');
    await rules.first().getByRole('button', { name: 'Remove rule' }).click();
    expect(await rules.count()).toBe(1);
    expect(await payerPattern(page).inputValue()).toBe('');
    expect(await rules.first().getByRole('spinbutton', { name: 'Filing' }).inputValue()).toBe('120');
    expect(problems).toEqual([]);
    await context.close();
  });

  it('imports, exports and deletes mapping templates', async () => {
    const context = await profile();
    const { page, problems } = await open(context, '?demo=1');
    await settingsTab(page);
    const card = templatesCard(page);
    const chooser = card.locator('input[type=file]');
    await chooser.setInputFiles({ name: 'junk.json', mimeType: 'application/json', buffer: Buffer.from('{"templates": [{"name": "no headers"}]}') });
    await failureLine(card, 'No valid PM CSV mapping templates found in that JSON file.');
    await chooser.setInputFiles({ name: 'templates.json', mimeType: 'application/json', buffer: fixture('pm_csv/templates.json') });
    await status(card).filter({ hasText: 'Imported 2 custom PM CSV template(s).' }).waitFor();
    await page.getByRole('heading', { name: 'Custom PM CSV mapping templates (2)' }).waitFor();
    await card.getByText('Clinic A — Kareo').waitFor();
    await card.getByText('5 mapped columns').waitFor();

    const exported = await download(page, () => card.getByRole('button', { name: 'Export JSON' }).click());
    expect(exported.name).toBe(`quorvane_csv_templates_${today()}.json`);
    const bundle = JSON.parse(exported.bytes.toString('utf8')) as { version: number; templates: { name: string }[] };
    expect(bundle.version).toBe(1);
    expect(bundle.templates.map((t) => t.name)).toEqual(['Clinic A — Kareo', 'Therapy group (SimplePractice)']);
    expect(exported.bytes.toString('utf8')).toContain('\n  "templates"');

    await card.getByRole('listitem').filter({ hasText: 'Clinic A — Kareo' }).getByRole('button', { name: 'Delete' }).click();
    await status(card).filter({ hasText: 'Deleted template “Clinic A — Kareo”.' }).waitFor();
    await page.getByRole('heading', { name: 'Custom PM CSV mapping templates (1)' }).waitFor();
    expect(problems).toEqual([]);
    await context.close();
  });
});

describe('the CSV mapping dialog', () => {
  it('maps two practice-management CSV files dropped at once, one after the other', async () => {
    const context = await profile();
    const { page, problems } = await open(context);
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    await drop(page, [
      { name: 'tebra_charges.csv', bytes: fixture('pm_csv/tebra_charges.csv') },
      { name: 'simplepractice_claims.csv', bytes: fixture('pm_csv/simplepractice_claims.csv') },
    ]);
    const dialog = page.getByRole('dialog', { name: 'Map PM CSV columns' });
    await dialog.getByText(/^tebra_charges\.csv · 5 rows\./).waitFor();
    const column = (label: string) => dialog.getByRole('combobox', { name: label, exact: true });
    const shown = (label: string) => column(label).evaluate((s: HTMLSelectElement) => s.selectedOptions[0]?.textContent);
    expect(await shown('Date of service')).toBe('Service From Date');
    expect(await shown('Billed / charge amount')).toBe('Total Charge');
    // The empty third header cell is offered by its position.
    expect(await column('Member / Insured ID').locator('option').allTextContents()).toContain('Column 3');
    await dialog.getByRole('table', { name: 'Preview' }).getByText('Smith, Mary Ann').first().waitFor();

    await dialog.getByPlaceholder('Save current mapping as (e.g. Clinic A — Kareo)').fill('  Clinic A — Kareo ');
    await dialog.getByRole('button', { name: 'Save template' }).click();
    await dialog.getByText('Saved template “Clinic A — Kareo” (column headers only — zero PHI).').waitFor();
    await dialog.getByRole('button', { name: 'Use these columns' }).click();

    // The second file, with its own mapping and no template of its own.
    await dialog.getByText(/^simplepractice_claims\.csv · 3 rows\./).waitFor();
    expect(await dialog.getByText(/^Auto-matched template/).count()).toBe(0);
    expect(await dialog.getByRole('combobox', { name: 'Saved CSV template' }).inputValue()).toBe('');
    await column('CPT / HCPCS').selectOption({ label: '— not in file —' });
    expect(await dialog.getByRole('button', { name: 'Map CPT / HCPCS' }).isDisabled()).toBe(true);
    await dialog.getByRole('combobox', { name: 'PM system' }).selectOption('SimplePractice');
    await expect.poll(() => shown('CPT / HCPCS')).toBe('Billing Code');
    expect(await shown('Claim # / Patient Control #')).toBe('Claim Number');
    await dialog.getByRole('button', { name: 'Use these columns' }).click();
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => page.getByTestId('toolbar-counts').textContent()).toMatch(/· 7 submitted/);

    // The same export again: the saved template is found and named.
    await drop(page, [{ name: 'tebra_charges.csv', bytes: fixture('pm_csv/tebra_charges.csv') }]);
    await dialog.getByText('Auto-matched template: Clinic A — Kareo').waitFor();
    expect(await dialog.getByRole('combobox', { name: 'Saved CSV template' }).locator('option:checked').textContent()).toBe(
      'Clinic A — Kareo (Auto-detect)',
    );
    // Deleting the selected template keeps the mapping on the screen.
    await dialog.getByRole('button', { name: 'Delete' }).click();
    await dialog.getByText('Template deleted.').waitFor();
    expect(await shown('Date of service')).toBe('Service From Date');
    // A file without templates is told as a failure; imported templates: the best of those just imported applies.
    const templateChooser = dialog.locator('input[type=file]');
    await templateChooser.setInputFiles({ name: 'junk.json', mimeType: 'application/json', buffer: Buffer.from('abc') });
    await failureLine(dialog, 'No valid PM CSV mapping templates found in that JSON file.');
    await templateChooser.setInputFiles({ name: 'templates.json', mimeType: 'application/json', buffer: fixture('pm_csv/templates.json') });
    await status(dialog).filter({ hasText: 'Imported 2 template(s) and applied “Clinic A — Kareo”.' }).waitFor();
    expect(await dialog.getByRole('alert').count()).toBe(0);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => page.getByTestId('toolbar-counts').textContent()).toMatch(/· 7 submitted/);
    await csvNotices(page).getByText('tebra_charges.csv was not imported: its columns were not mapped.').waitFor();
    expect(problems).toEqual([]);
    await context.close();
  });

  it('tells what an import took and the rows it left out, beside the files while they are loaded', async () => {
    const context = await profile();
    const { page, problems } = await open(context);
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    await drop(page, [{ name: 'pm_mixed.csv', bytes: fixture('pm_csv/pm_mixed.csv') }]);
    const dialog = page.getByRole('dialog', { name: 'Map PM CSV columns' });
    await dialog.getByText(/^pm_mixed\.csv · 4 rows\./).waitFor();
    await dialog.getByRole('button', { name: 'Use these columns' }).click();
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => page.getByTestId('toolbar-counts').textContent()).toMatch(/· 1 submitted/);
    const mixed = csvNotices(page).getByText(
      'pm_mixed.csv: imported 1 of 4 rows as 1 claim. 3 rows skipped: row 2 has a date of service that cannot be read ("29.11.2026"), ' +
        'row 3 has a charge that is not a number ("abc"), row 4 has no CPT.',
    );
    await mixed.waitFor();
    // In the warning tone, never the success tone.
    expect(await csvNotices(page).evaluate((box) => box.className)).toContain('text-warn');

    // It stays while the file is loaded; an import that took every row is said in passing.
    await page.getByRole('tab', { name: 'Trends' }).click();
    await drop(page, [{ name: 'pm_good.csv', bytes: fixture('pm_csv/pm_good.csv') }]);
    await dialog.getByRole('button', { name: 'Use these columns' }).click();
    await page.getByRole('status').filter({ hasText: 'pm_good.csv: imported 2 rows as 2 claims.' }).waitFor();
    await expect.poll(() => page.getByTestId('toolbar-counts').textContent()).toMatch(/· 3 submitted/);
    expect(await mixed.count()).toBe(1);
    expect(await csvNotices(page).getByText(/pm_good/).count()).toBe(0);

    // Cleared with the files.
    await page.getByRole('button', { name: 'Clear all' }).click();
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    expect(await csvNotices(page).count()).toBe(0);
    expect(problems).toEqual([]);
    await context.close();
  });

  it('lets go of the file shown on Escape (one file only) and says so, and keeps it on a click beside the dialog', async () => {
    const context = await profile();
    const { page, problems } = await open(context);
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    await drop(page, [
      { name: 'pm_good.csv', bytes: fixture('pm_csv/pm_good.csv') },
      { name: 'pm_mixed.csv', bytes: fixture('pm_csv/pm_mixed.csv') },
      { name: 'tebra_charges.csv', bytes: fixture('pm_csv/tebra_charges.csv') },
    ]);
    const dialog = page.getByRole('dialog', { name: 'Map PM CSV columns' });
    const showing = (name: string) => dialog.getByText(new RegExp(`^${name.replace('.', '\\.')} · \\d+ rows\\.`)).waitFor();
    await showing('pm_good.csv');

    // A stray click on the overlay beside the dialog keeps the file; Escape,
    // held down, lets go of the file shown and only that one ("Skip file"
    // after it lets go of the next one, so neither took more than its own).
    const notImported = (name: string) => page.getByText(`${name} was not imported: its columns were not mapped.`);
    await page.mouse.click(4, 4);
    await page.keyboard.down('Escape');
    await showing('pm_mixed.csv');
    await notImported('pm_good.csv').waitFor();
    await page.keyboard.down('Escape');
    await page.keyboard.up('Escape');
    await dialog.getByRole('button', { name: 'Skip file' }).click();
    await showing('tebra_charges.csv');
    await notImported('pm_mixed.csv').waitFor();
    await dialog.getByRole('button', { name: 'Use these columns' }).click();
    await dialog.waitFor({ state: 'detached' });
    await csvNotices(page).getByText('pm_good.csv was not imported: its columns were not mapped.').waitFor();

    // Imported after all: the line goes.
    await drop(page, [{ name: 'pm_good.csv', bytes: fixture('pm_csv/pm_good.csv') }]);
    await dialog.getByRole('button', { name: 'Use these columns' }).click();
    await dialog.waitFor({ state: 'detached' });
    await expect.poll(() => notImported('pm_good.csv').count()).toBe(0);
    expect(await csvNotices(page).getByText('pm_mixed.csv was not imported: its columns were not mapped.').count()).toBe(1);
    expect(problems).toEqual([]);
    await context.close();
  });
});
