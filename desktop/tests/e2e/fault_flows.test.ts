// The page after a fault, in Debian's Chromium: an engine worker that ends
// without an error event (its calls never answered) is taken for lost and the
// error box says what went with it; an engine that traps in its analysis (its
// answer turned into the trap the window's engine reported) gives way to a
// fresh worker that takes the files in again and shows the totals (the toolbar
// telling how far that got meanwhile, as it tells of the first analysis, never
// counts of nothing), saying the
// files are back only with them, beside the new engine's parse time; an
// engine caught in an endless loop is said to be not answering (on the page's
// fake clock) and a restart names the files that went with it; an analysis
// that fails leaves the settings and the vault in reach; a bundle from another
// computer holding malformed text, ids twice and wrong-typed template fields
// restores into a working page, and one nested far too deeply is refused by
// name; a save the shell refuses is told until the file is saved. Where no
// worker can start at all, the engine runs in the page.
import { describe, expect, it } from 'vitest';
import type { Page, Worker } from 'playwright-core';
import { pageProblems } from './browser';
import { drop, fixture, importBundleFile, remit, serveBuiltPage } from './page_helpers';
import { exportBundle } from '../../src/app/vault/vault';
import { randomBytes, SALT_BYTES, sealText } from '../../src/app/vault/envelope';
import { STUCK_MS } from '../../src/engine/worker/async_engine';

const served = serveBuiltPage();

async function open({ clock = false, holding = false } = {}): Promise<{ page: Page; problems: string[]; worker: Worker }> {
  const page = await served.browser.newPage({ viewport: { width: 1400, height: 900 } });
  const problems = pageProblems(page);
  // The page's own timers on a clock the test moves on.
  if (clock) await page.clock.install();
  if (holding) await holdAnswers(page);
  await page.goto(served.base);
  await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
  await expect.poll(() => page.workers().some((w) => w.url().includes('engine.worker'))).toBe(true);
  return { page, problems, worker: page.workers().find((w) => w.url().includes('engine.worker'))! };
}

/** What the page's side of its engine workers' answers does while `qvHold.on` is set. */
interface Hold {
  on: boolean;
  /** The parse time every batch answers. */
  parseMs: number;
  /** The analyses' answers held back. */
  waiting: (() => void)[];
}

/**
 * Before the page runs, its engine workers' answers pass through a hold:
 * while it is on, an analysis' answer (the one that counts the items and the
 * lines) waits until the hold is released, and a parsed batch answers the
 * hold's parse time.
 */
async function holdAnswers(page: Page): Promise<void> {
  await page.addInitScript(() => {
    type Answer = { type?: string; value?: Record<string, unknown> } | undefined;
    const hold: Hold = { on: false, parseMs: 0, waiting: [] };
    (window as unknown as { qvHold: Hold }).qvHold = hold;
    const add = Worker.prototype.addEventListener;
    Worker.prototype.addEventListener = function (this: Worker, type: string, listener: unknown, options?: unknown) {
      if (type !== 'message' || typeof listener !== 'function') return add.call(this, type, listener as EventListener, options as boolean);
      const heard = (event: MessageEvent) => {
        const answer = event.data as Answer;
        const value = answer?.type === 'RAW' ? answer.value : undefined;
        if (!hold.on || typeof value !== 'object' || value === null) return listener.call(this, event);
        if ('itemCount' in value && 'lineCount' in value) hold.waiting.push(() => listener.call(this, event));
        else if ('entries' in value && 'ms' in value)
          listener.call(this, new MessageEvent('message', { data: { ...answer, value: { ...value, ms: hold.parseMs } } }));
        else listener.call(this, event);
      };
      return add.call(this, type, heard as EventListener, options as boolean);
    } as typeof Worker.prototype.addEventListener;
  });
}

/** Every answer passes again, the held ones first. */
const release = (page: Page) =>
  page.evaluate(() => {
    const hold = (window as unknown as { qvHold: Hold }).qvHold;
    hold.on = false;
    for (const answer of hold.waiting.splice(0)) answer();
  });

const counts = (page: Page) => page.getByTestId('toolbar-counts');
const alert = (page: Page) => page.getByRole('alert');

describe('a fault', () => {
  it('where no worker can start: the engine runs in the page, and dropped files are analysed', async () => {
    const page = await served.browser.newPage({ viewport: { width: 1400, height: 900 } });
    const problems = pageProblems(page);
    await page.addInitScript(() => {
      (window as unknown as { Worker: undefined }).Worker = undefined;
    });
    await page.goto(served.base);
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    await drop(page, [{ name: 'era.835', bytes: remit() }]);
    await counts(page).filter({ hasText: /^1 ERA file · / }).waitFor();
    expect(page.workers()).toEqual([]);
    expect(problems).toEqual([]);
    await page.context().close();
  });

  it('of an engine worker that ends without an error event: the call it never answered ends, and the lines stay', async () => {
    const { page, problems, worker } = await open();
    await page.getByTestId('file-chooser').setInputFiles({ name: 'first.835', mimeType: 'text/plain', buffer: remit() });
    await expect.poll(() => counts(page).textContent()).toMatch(/^1 ERA file · /);
    // The worker answers nothing more, then ends: no error event reaches the page.
    await worker.evaluate(() => {
      (self as unknown as { postMessage: () => void }).postMessage = () => {};
    });
    await page.getByTestId('file-chooser').setInputFiles({ name: 'second.835', mimeType: 'text/plain', buffer: remit() });
    await page.getByText('Parsing locally…').waitFor();
    await worker.evaluate(() => (self as unknown as { close(): void }).close()).catch(() => {});

    // The landing page shows again, with what was lost in its error box.
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    await alert(page).getByText('Loaded files: The engine worker stopped (it ended without reporting an error); load the files again.').waitFor();
    await alert(page).getByText(/^second\.835: Parse failed: the engine worker stopped \(it ended without reporting an error\)$/).waitFor();
    expect(await page.getByText('Parsing locally…').count()).toBe(0);
    // The page's own engine takes the next file.
    await page.getByTestId('file-chooser').setInputFiles({ name: 'third.835', mimeType: 'text/plain', buffer: remit() });
    await expect.poll(() => counts(page).textContent()).toMatch(/^1 ERA file · /);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('of the engine, a trap in its analysis: a fresh worker takes the dropped files in again and the totals come back, the files said back only then, without a word of the trap', async () => {
    const { page, problems, worker } = await open({ holding: true });
    const files = [
      { name: 'remit.835', bytes: fixture('recovery/remit.835') },
      { name: 'claims.837', bytes: fixture('recovery/claims.837') },
    ];
    // The first analysis held back: meanwhile the toolbar says it is being made, not counts of nothing.
    await page.evaluate(() => Object.assign((window as unknown as { qvHold: Hold }).qvHold, { on: true }));
    await drop(page, files);
    await expect.poll(() => counts(page).textContent()).toBe('Analysing 2 files…');
    await release(page);
    await page.getByRole('tablist', { name: 'Workbench views' }).waitFor();
    const totals = (await counts(page).textContent())!.replace(/ · \d+ ms$/, '');
    expect(totals).toMatch(/^1 ERA file · [1-9]\d* payments? · [1-9]\d* claims · [1-9]\d* submitted$/);

    // Every text the toolbar's counts show from here on.
    await page.evaluate(() => {
      const shown: string[] = [];
      (window as unknown as { countsShown: string[] }).countsShown = shown;
      const note = () => {
        const text = document.querySelector('[data-testid="toolbar-counts"]')?.textContent ?? null;
        if (text !== null && text !== shown.at(-1)) shown.push(text);
      };
      note();
      new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    const countsShown = () => page.evaluate(() => (window as unknown as { countsShown: string[] }).countsShown);

    // The worker's next analysis ends in a trap of its engine, as the window's
    // engine reported one: a RuntimeError with its minified code.
    await worker.evaluate(() => {
      type Message = { id?: unknown; type?: string; value?: Record<string, unknown> };
      const scope = self as unknown as { postMessage(message: unknown, transfer?: Transferable[]): void };
      const post = scope.postMessage.bind(scope);
      scope.postMessage = (message: Message, transfer?: Transferable[]) => {
        const analysis = message?.type === 'RAW' && message.value && 'itemCount' in message.value && 'lineCount' in message.value;
        if (!analysis) return post(message, transfer ?? []);
        scope.postMessage = post;
        const trap = { name: 'RuntimeError', message: "Out of bounds memory access (evaluating 'a(o,s,c,l)')", stack: '' };
        post({ id: message.id, type: 'HANDLER', name: 'throw', value: { isError: true, value: trap } });
      };
    });
    // From now on the page holds back the analysis' answer (the next one is the
    // fresh engine's), and each batch parsed takes 4242 ms.
    await page.evaluate(() => Object.assign((window as unknown as { qvHold: Hold }).qvHold, { on: true, parseMs: 4242 }));
    const ended = new Promise((gone) => worker.once('close', gone));
    const fresh = page.waitForEvent('worker', (w) => w.url().includes('engine.worker'));
    await page.getByRole('tab', { name: 'Settings & vault' }).click();
    await page.getByLabel('Flag submitted claims as unpaid after (days)').fill('45');

    await ended;
    await fresh;
    await expect.poll(() => page.workers().filter((w) => w.url().includes('engine.worker')).length).toBe(1);
    // The files are back and their analysis is held: nothing says they are
    // back, and no figure of the analysis before the trap is shown.
    await page.getByRole('status').getByText('Analysing…').waitFor();
    await expect.poll(() => page.evaluate(() => (window as unknown as { qvHold: Hold }).qvHold.waiting.length)).toBe(1);
    const back = page.getByRole('status').getByText('The engine stopped with an internal error; a fresh one has taken your files in again.');
    expect(await back.count()).toBe(0);
    // Meanwhile the toolbar tells what is being done, never counts of nothing.
    expect(await counts(page).textContent()).toBe('Analysing the 2 files taken in again…');

    await release(page);
    await page.getByRole('tablist', { name: 'Workbench views' }).waitFor();
    await expect.poll(() => counts(page).textContent()).toBe(`${totals} · 4242 ms`);
    await back.waitFor();
    const shown = await countsShown();
    expect(shown[0]).toMatch(new RegExp(`^${totals} · \\d+ ms$`));
    expect(shown.at(-1)).toBe(`${totals} · 4242 ms`);
    const between = shown.slice(1, -1);
    expect(between.some((text) => text.startsWith('Taking your files in again…')), shown.join('\n')).toBe(true);
    expect(between).toContain('Analysing the 2 files taken in again…');
    expect(between.every((text) => /^Taking your files in again…( \d+ of 2 files)?$|^Analysing the 2 files taken in again…$/.test(text)), shown.join('\n')).toBe(true);
    expect(await alert(page).count()).toBe(0);
    expect(await page.getByText(/Out of bounds|evaluating/).count()).toBe(0);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('of an engine caught in an endless loop: after the while on the clock the page says so, and a restart names the files that went', async () => {
    const { page, problems, worker } = await open({ clock: true });
    await drop(page, [{ name: 'remit.835', bytes: fixture('recovery/remit.835') }]);
    await page.getByRole('tablist', { name: 'Workbench views' }).waitFor();
    // The engine's next read of the clock never returns.
    await worker.evaluate(() => {
      Date.now = () => {
        for (;;);
      };
    });
    await page.getByRole('tab', { name: 'Settings & vault' }).click();
    await page.getByLabel('Flag submitted claims as unpaid after (days)').fill('45');
    // The page's clock moves on by the while until the page has sent the analysis and says so.
    const notice = page.getByRole('alert').filter({ hasText: 'The engine is not answering' });
    await expect
      .poll(async () => {
        await page.clock.fastForward(STUCK_MS);
        return notice.count();
      })
      .toBe(1);

    await notice.getByRole('button', { name: 'Restart the engine' }).click();
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    await alert(page).getByText('Loaded files: The engine stopped answering and was restarted; these files went with it: remit.835. Load them again.').waitFor();
    expect(await notice.count()).toBe(0);
    // The fresh engine takes the next file.
    await drop(page, [{ name: 'again.835', bytes: fixture('recovery/remit.835') }]);
    await page.getByRole('tablist', { name: 'Workbench views' }).waitFor();
    expect(problems).toEqual([]);
    await page.close();
  });

  it('of the analysis: the error is shown and Settings & vault stay in reach to mend it', async () => {
    const { page, problems, worker } = await open();
    // The worker answers every analysis (the answer that counts the items and
    // the lines) with an error from now on.
    await worker.evaluate(() => {
      type Message = { id?: unknown; type?: string; value?: Record<string, unknown> };
      const scope = self as unknown as { qvFailAnalyses: boolean; postMessage(message: unknown, transfer?: Transferable[]): void };
      const post = scope.postMessage.bind(scope);
      scope.qvFailAnalyses = true;
      scope.postMessage = (message: Message, transfer?: Transferable[]) => {
        const analysis = message?.type === 'RAW' && message.value && 'itemCount' in message.value && 'lineCount' in message.value;
        if (!scope.qvFailAnalyses || !analysis) return post(message, transfer ?? []);
        post({ id: message.id, type: 'HANDLER', name: 'throw', value: { isError: true, value: { name: 'Error', message: 'no analysis today', stack: '' } } });
      };
    });
    await page.getByRole('button', { name: 'Try the demo' }).first().click();
    await alert(page).getByText('The analysis could not be completed: no analysis today').waitFor();
    const settings = page.getByRole('region', { name: 'Settings & vault' });
    await settings.getByRole('button', { name: 'Export encrypted bundle' }).waitFor();
    await settings.getByText('Custom PM CSV mapping templates (0)').waitFor();
    expect(await page.getByRole('tablist', { name: 'Workbench views' }).count()).toBe(0);

    // Mended (here: the worker analyses again), a change of a setting brings the views back.
    await worker.evaluate(() => {
      (self as unknown as { qvFailAnalyses: boolean }).qvFailAnalyses = false;
    });
    await settings.getByLabel('Flag submitted claims as unpaid after (days)').fill('45');
    await page.getByRole('tablist', { name: 'Workbench views' }).waitFor();
    expect(await page.getByText(/The analysis could not be completed/).count()).toBe(0);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('of a save the shell refuses: told under the header until the file is saved', async () => {
    const page = await served.browser.newPage({ viewport: { width: 1400, height: 900 } });
    const problems = pageProblems(page);
    // The shell's side of the page's IPC, refusing saves while `refuseSaves` is
    // set; a save it takes is written as if the user answered its dialog.
    await page.addInitScript(() => {
      const shell = window as unknown as { refuseSaves: boolean; saved: string[] };
      shell.refuseSaves = true;
      shell.saved = [];
      const replies: Record<string, unknown> = { take_incoming: [], watch_get: null };
      const outcomeListeners = new Set<(event: { event: string; payload: unknown }) => void>();
      (window as unknown as { __QUORVANE_IPC__: unknown }).__QUORVANE_IPC__ = Object.freeze({
        async invoke(command: string, _args: unknown, options?: { headers?: Record<string, string> }) {
          if (command !== 'save_export') return replies[command] ?? null;
          if (shell.refuseSaves) throw "the export's pieces did not all arrive";
          shell.saved.push(options!.headers!['x-file-name']!);
          const payload = { id: options!.headers!['x-export-id'], outcome: 'saved' };
          setTimeout(() => outcomeListeners.forEach((listener) => listener({ event: 'quorvane://export-outcome', payload })));
          return null;
        },
        async listen(event: string, handler: (event: { event: string; payload: unknown }) => void) {
          if (event !== 'quorvane://export-outcome') return () => {};
          outcomeListeners.add(handler);
          return () => void outcomeListeners.delete(handler);
        },
      });
    });
    await page.goto(`${served.base}?demo=1`);
    const raw = page.getByRole('button', { name: 'Raw X12', exact: true });
    await raw.click();
    const name = `quorvane_raw_original_${new Date().toISOString().slice(0, 10)}.txt`;
    const told = page.locator('header').getByRole('alert').getByText(`${name} was not saved: the export's pieces did not all arrive.`);
    await told.waitFor();
    await page.evaluate(() => ((window as unknown as { refuseSaves: boolean }).refuseSaves = false));
    await raw.click();
    await expect.poll(() => page.evaluate(() => (window as unknown as { saved: string[] }).saved)).toEqual([name]);
    await expect.poll(() => told.count()).toBe(0);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('of a bundle nested 100,000 deep: the restore dialog says it is nested too deeply, and nothing is restored', async () => {
    const passphrase = 'a passphrase of some length';
    const deep = '['.repeat(100_000) + ']'.repeat(100_000);
    const bundle = JSON.stringify(await sealText(passphrase, randomBytes(SALT_BYTES), `{"v":2,"workspaces":${deep}}`));
    const { page, problems } = await open();
    await importBundleFile(page, passphrase, bundle, 'This bundle could not be read: it is nested too deeply. Nothing was restored.');
    await page.getByRole('button', { name: 'Vault / templates' }).waitFor();
    expect(await page.getByText(/Encrypted vault restored/).count()).toBe(0);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('of a bundle from another computer: lone surrogates, ids twice and wrong-typed template fields restore into a working page', async () => {
    const passphrase = 'a passphrase of some length';
    const workspace = (id: string, name: string, tin: string) => ({ id, name, tin });
    const bundle = await exportBundle(passphrase, {
      v: 2,
      activeWorkspaceId: 'ws-1',
      workspaces: [
        { ...workspace('ws-1', 'Clinic', ''), feeSchedule: [{ id: 'fs-1', payerPattern: '*', procedure: '\ud800', allowedCents: 100 }] },
        workspace('ws-1', 'Other clinic', '12\ud800'),
      ],
      csvTemplates: [{ id: 7, name: 'PM', pmSystem: null, headersByField: { pcn: 'Claim' }, createdAt: 0 }],
    } as never);

    const { page, problems } = await open();
    await importBundleFile(page, passphrase, bundle, 'Imported bundle: 2 workspaces, 1 CSV template.');

    await page.getByRole('button', { name: 'Try the demo' }).first().click();
    await page.getByRole('tablist', { name: 'Workbench views' }).waitFor();
    // Both workspaces can be chosen; the second's tax ID isolates (nothing matches it).
    const selector = page.getByRole('combobox', { name: 'Client workspace' });
    await expect.poll(() => selector.locator('option').allTextContents()).toEqual(['Clinic', expect.stringMatching(/^Other clinic \(TIN /)]);
    await selector.selectOption({ index: 1 });
    await page.getByRole('heading', { name: /^No loaded files match Other clinic/ }).waitFor();
    await selector.selectOption({ index: 0 });
    await page.getByRole('tablist', { name: 'Workbench views' }).waitFor();
    // A PM CSV file meets the restored template in the mapping dialog.
    await drop(page, [{ name: 'pm.csv', bytes: 'Claim,Patient,DOS,CPT,Charge\nA1,DOE JANE,2024-03-01,99213,100\n' }]);
    await page.getByRole('dialog').getByText('Map PM CSV columns').waitFor();
    expect(await page.getByText(/could not be completed|template id must be a string/).count()).toBe(0);
    expect(problems).toEqual([]);
    await page.close();
  });
});
