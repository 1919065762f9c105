// The page's thread and the engine's memory with a large load, in Debian's
// Chromium: the service-line CSV of 50 files is saved without any task of the
// page's thread over 100 ms (the file reaches the page as bytes, and its
// download is made off the page's thread), and "Clear all" gives the engine
// worker's memory back (a fresh worker takes over) while the page goes on
// taking files.
import { describe, expect, it } from 'vitest';
import type { Page, Worker } from 'playwright-core';
import { pageProblems } from './browser';
// @ts-expect-error plain JavaScript module without types
import { engineWorkers as workersOf, hookEngineMemory, wasmBytes } from './engine_memory.mjs';
import { download, serveBuiltPage } from './page_helpers';
import { manyClaimsRemit } from './remit_text';

const served = serveBuiltPage();

// As many files as a browser page analyses; each claim gives one CSV row.
const FILES = 50;
const CLAIMS = 2000;
const MB = 2 ** 20;

/** The page with long tasks recorded from its start and the engine worker's memory readable. */
async function open(): Promise<{ page: Page; problems: string[] }> {
  const page = await served.browser.newPage({ viewport: { width: 1400, height: 900 }, acceptDownloads: true });
  const problems = pageProblems(page);
  await page.addInitScript(() => {
    const tasks: { start: number; ms: number }[] = [];
    (window as unknown as { __longTasks: typeof tasks }).__longTasks = tasks;
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) tasks.push({ start: entry.startTime, ms: entry.duration });
    }).observe({ type: 'longtask', buffered: true });
  });
  await hookEngineMemory(page);
  await page.goto(served.base);
  await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
  return { page, problems };
}

async function loadFiles(page: Page) {
  const text = manyClaimsRemit(CLAIMS);
  const files = Array.from({ length: FILES }, (_, i) => ({ name: `era${i}.835`, mimeType: 'text/plain', buffer: Buffer.from(text) }));
  await page.getByTestId('file-chooser').setInputFiles(files);
  await page.getByTestId('toolbar-counts').filter({ hasText: `${FILES} ERA files · ${FILES} payments` }).waitFor({ timeout: 120_000 });
}

const engineWorkers = (page: Page): Worker[] => workersOf(page);

/** The WebAssembly memory of an engine worker, once its engine is loaded. */
async function engineMemory(worker: Worker): Promise<number> {
  let bytes = 0;
  await expect.poll(async () => (bytes = (await wasmBytes(worker)) ?? 0)).toBeGreaterThan(0);
  return bytes;
}

describe('a large load', () => {
  it('saves the service-line CSV of 50 files with no task of the page over 100 ms', async () => {
    const { page, problems } = await open();
    await loadFiles(page);
    // The page's own export work (decoding or encoding the file, copying it)
    // would hold its thread on every attempt. A task that long can also be the
    // machine's doing, once (another process holding the processor, a
    // collection), so a clean attempt out of three settles it.
    const longest: number[] = [];
    for (let attempt = 0; attempt < 3 && !longest.some((ms) => ms <= 100); attempt++) {
      const since = await page.evaluate(() => performance.now());
      const saved = await download(page, () => page.getByRole('button', { name: 'CSV', exact: true }).click());
      longest.push(
        await page.evaluate(
          (from) => Math.max(0, ...(window as unknown as { __longTasks: { start: number; ms: number }[] }).__longTasks.filter((t) => t.start >= from).map((t) => t.ms)),
          since,
        ),
      );
      expect(saved.name).toMatch(/^quorvane_lines_\d{4}-\d{2}-\d{2}\.csv$/);
      expect([...saved.head.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
      // The header and one row a claim, each ended by CR LF.
      expect(saved.bytes.toString('utf8').split('\r\n').length - 1).toBe(1 + FILES * CLAIMS);
    }
    expect(Math.min(...longest), `the longest page task of each attempt: ${longest.map(Math.round).join(', ')} ms`).toBeLessThanOrEqual(100);
    expect(problems).toEqual([]);
    await page.close();
  });

  it('gives the engine worker\'s memory back on "Clear all" and goes on taking files', async () => {
    const { page, problems } = await open();
    const [first] = engineWorkers(page);
    const start = await engineMemory(first!);
    await loadFiles(page);
    const loaded = await engineMemory(first!);
    // The load must have grown the memory for its return to show anything.
    expect(loaded - start).toBeGreaterThan(50 * MB);

    await page.getByRole('button', { name: 'Clear all' }).click();
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    // The worker that held the files ends; a fresh one serves the page.
    await expect.poll(() => engineWorkers(page), { timeout: 30_000 }).not.toContain(first);
    await expect.poll(() => engineWorkers(page).length, { timeout: 30_000 }).toBe(1);
    const [fresh] = engineWorkers(page);
    expect(await engineMemory(fresh!)).toBeLessThanOrEqual(start + 50 * MB);

    await page.getByTestId('file-chooser').setInputFiles({ name: 'after.835', mimeType: 'text/plain', buffer: Buffer.from(manyClaimsRemit(10)) });
    await page.getByTestId('toolbar-counts').filter({ hasText: /^1 ERA file · 1 payment/ }).waitFor();
    expect(problems).toEqual([]);
    await page.close();
  });
});
