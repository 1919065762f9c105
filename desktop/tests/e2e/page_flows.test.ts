// What a person does in the built page, in Debian's Chromium under the page's
// content security policy (no eval, no network connections): starting it,
// dropping files, choosing the same file twice, a zip
// past the 200-file cap, the sample-data tour to a saved workbook (what was
// told of the files it replaced going with them), masking
// marking the export names, "Clear all" keeping the workspaces, a workspace
// that matches no file, and the colour scheme surviving a reload. The console
// stays free of errors (policy refusals among them) throughout.
import { describe, expect, it } from 'vitest';
import { zipSync } from 'fflate';
import type { Browser, Page } from 'playwright-core';
import { pageProblems } from './browser';
import { download, drop, fixture, importBundleFile, remit, serveBuiltPage, today } from './page_helpers';
import { loadEngine, type IntakeEntry } from '../../src/engine/facade';
import { exportBundle } from '../../src/app/vault/vault';

const k999 = 'ST*999*1~AK1*HC*1~AK2*837*1~IK5*R~AK9*R*1*1*0~SE*6*1~';

const served = serveBuiltPage();

interface Opened {
  page: Page;
  problems: string[];
}

async function open(query = ''): Promise<Opened> {
  const page = await served.browser.newPage({ viewport: { width: 1400, height: 900 }, acceptDownloads: true });
  const problems = pageProblems(page);
  await page.goto(served.base + query);
  return { page, problems };
}

const counts = (page: Page) => page.getByTestId('toolbar-counts');

describe('the page', () => {
  it('starts with its engine under the content security policy, the pre-paint script allowed by its hash', async () => {
    const page = await served.browser.newPage();
    const problems = pageProblems(page);
    const response = await page.goto(served.base);
    expect(response?.headers()['content-security-policy']).toContain("script-src 'self' 'wasm-unsafe-eval' 'sha256-");
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    // A plain page analyses 50 remittance files.
    await page.getByText('Up to 50 files per drop').waitFor();
    await page.evaluate(() => localStorage.setItem('color-scheme', 'dark'));
    await page.reload();
    expect(await page.locator('meta[name="color-scheme"]').getAttribute('content')).toBe('dark');
    expect(problems).toEqual([]);
    await page.close();
  });

  it('takes an 835, an 837, a 999 and a CSV dropped at once, the same file chosen twice and dropped again', async () => {
    const { page, problems } = await open();
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    await drop(page, [
      { name: 'era.835', bytes: remit() },
      { name: 'claims.837', bytes: fixture('analysis/claims.837') },
      { name: 'ack.999', bytes: k999 },
      { name: 'pm.csv', bytes: 'Claim,Patient,DOS,CPT,Charge\nA1,DOE JANE,2024-03-01,99213,100\n' },
    ]);
    await expect.poll(() => counts(page).textContent()).toMatch(/^1 ERA file · [1-9]\d* payments · [1-9]\d* claims · \d+ submitted · 1 277CA\/999 ack file · \d+ ms$/);
    // The CSV file waits for its column mapping.
    await page.getByRole('dialog').getByText('pm.csv').first().waitFor();
    await page.keyboard.press('Escape');

    // The chooser takes the same file twice: two files, two ids.
    const chooser = page.getByTestId('file-chooser');
    await chooser.setInputFiles({ name: 'again.835', mimeType: 'text/plain', buffer: remit() });
    await chooser.setInputFiles({ name: 'again.835', mimeType: 'text/plain', buffer: remit() });
    await expect.poll(() => counts(page).textContent()).toMatch(/^3 ERA files/);
    // Dropped again: held again.
    await drop(page, [{ name: 'era.835', bytes: remit() }]);
    await expect.poll(() => counts(page).textContent()).toMatch(/^4 ERA files/);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('reads the first 200 files of a zip and names the rest', async () => {
    const { page, problems } = await open();
    const entries = Object.fromEntries(Array.from({ length: 201 }, (_, i) => [`acks/f${i}.999`, new TextEncoder().encode(k999)]));
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    // The remittance first: past the cap the landing page stays until one is read.
    await drop(page, [
      { name: 'era.835', bytes: remit() },
      { name: 'eras.zip', bytes: zipSync(entries) },
    ]);
    await page.getByText('2 more files: Only the first 200 files were read.').waitFor();
    await expect.poll(() => counts(page).textContent()).toMatch(/· 199 277CA\/999 ack files ·/);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('tours the sample data to its last step and saves the workbook; masking marks the export names', async () => {
    const { page, problems } = await open('?demo=1');
    await page.getByRole('region', { name: 'Demo mode' }).waitFor();
    await expect.poll(() => counts(page).textContent()).toMatch(/^3 ERA files · 3 payments · 54 claims · 59 submitted/);
    expect(await page.getByRole('tab', { selected: true }).textContent()).toBe('Payments & bank');
    await page.getByRole('button', { name: /Step 2 · Flagged anomaly/ }).click();
    // The flagged claim opens in the drawer over the queue.
    await page.getByRole('dialog', { name: /^Claim / }).waitFor();
    await page.keyboard.press('Escape');
    expect(await page.getByRole('tab', { selected: true }).textContent()).toMatch(/^Recovery queue \(\d+\)$/);
    const workbook = await download(page, () => page.getByRole('button', { name: /Step 3 · Download 6-tab Excel/ }).click());
    expect(workbook.name).toBe(`quorvane_${today()}.xlsx`);
    expect(workbook.head.subarray(0, 2).toString()).toBe('PK');
    await page.getByText("Walkthrough complete. Here's what to do next").waitFor();
    expect(await page.getByRole('region', { name: 'Demo mode' }).textContent()).toContain('walkthrough 3/3');

    await page.getByRole('switch', { name: 'Mask patient PHI' }).click();
    await page.getByRole('button', { name: 'Raw X12 (redacted)' }).waitFor();
    const csv = await download(page, () => page.getByRole('button', { name: 'CSV', exact: true }).click());
    expect(csv.name).toBe(`quorvane_lines_${today()}_redacted.csv`);
    expect([...csv.head.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    expect((await download(page, () => page.getByRole('button', { name: 'Excel (6 tabs)' }).click())).name).toBe(
      `quorvane_${today()}_redacted.xlsx`,
    );
    expect((await download(page, () => page.getByRole('button', { name: 'Raw X12 (redacted)' }).click())).name).toBe(
      `quorvane_raw_redacted_${today()}.txt`,
    );
    expect((await download(page, () => page.getByRole('button', { name: 'Deadlines .ics' }).click())).name).toBe(
      `quorvane_deadlines_${today()}.ics`,
    );
    // Masked tax IDs in the workspace offer.
    expect(await page.getByRole('button', { name: /^\+ Isolate TIN / }).textContent()).not.toContain('990000001');

    // "Exit demo" clears the files and the address.
    await page.getByRole('button', { name: 'Exit demo' }).click();
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    expect(new URL(page.url()).search).toBe('');
    expect(problems).toEqual([]);
    await page.close();
  });

  it('lets the line of a CSV file not imported go with the files the sample data takes the place of', async () => {
    const { page, problems } = await open();
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    await drop(page, [{ name: 'pm.csv', bytes: 'Claim,Patient,DOS,CPT,Charge\nA1,DOE JANE,2024-03-01,99213,100\n' }]);
    await page.getByRole('dialog', { name: 'Map PM CSV columns' }).getByRole('button', { name: 'Skip file' }).click();
    const notImported = page.getByRole('alert', { name: 'CSV imports' }).getByText('pm.csv was not imported: its columns were not mapped.');
    await notImported.waitFor();
    await page.getByRole('button', { name: 'Try the demo' }).first().click();
    await expect.poll(() => counts(page).textContent()).toMatch(/^3 ERA files/);
    expect(await notImported.count()).toBe(0);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('keeps the workspaces through "Clear all" and shows a workspace that matches no file', async () => {
    const { page, problems } = await open('?demo=1');
    await page.getByRole('button', { name: '+ Isolate TIN 990000001' }).click();
    const selector = page.getByRole('combobox', { name: 'Client workspace' });
    await expect.poll(() => selector.locator('option').allTextContents()).toEqual([
      'Default Workspace',
      expect.stringMatching(/ \(TIN 990000001\)$/),
    ]);
    await page.getByText(/^Isolated to .* \(TIN 990000001\):/).waitFor();

    await page.getByRole('button', { name: 'Clear all' }).click();
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    // Another client's file: nothing of it belongs to the active workspace.
    await page.getByTestId('file-chooser').setInputFiles({ name: 'other.835', mimeType: 'text/plain', buffer: remit() });
    await page.getByRole('heading', { name: /^No loaded files match .* \(TIN 990000001\)$/ }).waitFor();
    // The isolation strip counts what it hides, in its own words.
    await page.getByText(/^\s*\d+ other-TIN payment\(s\) hidden\.$/).waitFor();
    expect(await selector.locator('option').count()).toBe(2);
    await page.getByRole('button', { name: 'Switch to Default Workspace' }).click();
    await page.getByRole('tablist', { name: 'Workbench views' }).waitFor();
    expect(problems).toEqual([]);
    await page.close();
  });

  it('falls back to the page when the engine worker fails, says so, and takes later files', async () => {
    const { page, problems } = await open('?demo=1');
    await page.getByRole('region', { name: 'Demo mode' }).waitFor();
    const worker = page.workers().find((w) => w.url().includes('engine.worker'));
    expect(worker).toBeDefined();
    // An uncaught error in the worker: the page's Worker hears an error event.
    await worker!.evaluate(() => setTimeout(() => {
      throw new Error('worker crashed');
    }));
    const stopped = /The engine worker stopped \(.*worker crashed.*\); load the files again\.$/;
    await page.getByRole('status').filter({ hasText: stopped }).waitFor();
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    await page.getByTestId('file-chooser').setInputFiles({ name: 'era.835', mimeType: 'text/plain', buffer: remit() });
    await expect.poll(() => counts(page).textContent()).toMatch(/^1 ERA file · [1-9]\d* payments/);
    await page.getByRole('alert').getByText(/^Loaded files: The engine worker stopped/).waitFor();
    expect(await page.getByText('Parsing locally…').count()).toBe(0);
    // The worker's uncaught error is the only problem the page reports.
    expect(problems.filter((p) => !p.includes('worker crashed'))).toEqual([]);
    await page.close();
  });

  it('keeps the work-item statuses in the engine when it falls back to the page', async () => {
    // A bundle whose workspace wrote off one item of the sample data.
    const engine = await loadEngine();
    const held = (entries: IntakeEntry[], type: '835' | '837') => entries.flatMap((e) => (e.type === type ? [e.file.handle] : []));
    const { entries } = engine.intakeDemoFiles();
    const analysis = engine.analyzeKeep({ remits: held(entries, '835'), submissions: held(entries, '837'), acks: [] });
    const rows = engine.queueWindow({ analysis: analysis.handle, status: 'all', count: analysis.itemCount }).rows;
    const key = rows[0]!.key;
    const openCount = `Recovery queue (${analysis.itemCount - rows.filter((r) => r.key === key).length})`;
    const workspace = { id: 'default', name: 'Default Workspace', tin: '', items: { [key]: { status: 'written_off', updatedAt: '2024-01-01T00:00:00.000Z' } } };
    const passphrase = 'a passphrase of some length';
    const bundle = await exportBundle(passphrase, { v: 2, activeWorkspaceId: 'default', workspaces: [workspace], csvTemplates: [] });

    const { page, problems } = await open();
    await importBundleFile(page, passphrase, bundle, 'Imported bundle: 1 workspace.');
    const queueTab = page.getByRole('tab', { name: /^Recovery queue/ });
    await page.getByRole('button', { name: 'Try the demo' }).first().click();
    await expect.poll(() => queueTab.textContent()).toBe(openCount);

    const worker = page.workers().find((w) => w.url().includes('engine.worker'));
    await worker!.evaluate(() => setTimeout(() => {
      throw new Error('worker crashed');
    }));
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    // The engine in the page counts the written-off item as the worker did.
    await page.getByRole('button', { name: 'Try the demo' }).first().click();
    await expect.poll(() => queueTab.textContent()).toBe(openCount);
    expect(problems.filter((p) => !p.includes('worker crashed'))).toEqual([]);
    await page.close();
  });

  it('keeps the colour scheme through a reload', async () => {
    const { page, problems } = await open();
    await page.emulateMedia({ colorScheme: 'light' });
    await page.getByRole('button', { name: 'Switch to dark theme' }).click();
    expect(await page.evaluate(() => localStorage.getItem('color-scheme'))).toBe('dark');
    await page.reload();
    expect(await page.locator('meta[name="color-scheme"]').getAttribute('content')).toBe('dark');
    const background = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    expect(background).toBe('rgb(11, 17, 32)');
    // Back to light: the system's own scheme, so nothing is stored.
    await page.getByRole('button', { name: 'Switch to light theme' }).click();
    expect(await page.evaluate(() => localStorage.getItem('color-scheme'))).toBeNull();
    expect(problems).toEqual([]);
    await page.close();
  });
});
