// The page's thread and the engine's memory with a large load, in Debian's
// Chromium: the service-line CSV of 50 files is saved without the page's thread
// copying it (the file reaches the page as bytes, and its download is made off
// the page's thread; how long the page's tasks take is measured by the page
// benchmarks), and "Clear all" gives the engine worker's memory back (a fresh
// worker takes over) while the page goes on taking files.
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
/** How much the load grows the engine's memory at least (it takes about 50 MB), and what a fresh worker stays within. */
const GROWN = 20 * MB;

/** The size from which a copy on the page's thread counts as the file's (the CSV is about 30 MB). */
const LARGE = 4 * MB;

/**
 * The page with every large copy its own thread makes noted from its start (a
 * Blob made, text encoded or decoded) and the engine worker's memory readable.
 */
async function open(): Promise<{ page: Page; problems: string[] }> {
  const page = await served.browser.newPage({ viewport: { width: 1400, height: 900 }, acceptDownloads: true });
  const problems = pageProblems(page);
  await page.addInitScript((large) => {
    const copies: string[] = [];
    (window as unknown as { __largeCopies: string[] }).__largeCopies = copies;
    const note = (what: string, size: number) => {
      if (size >= large) copies.push(`${what} of ${size} bytes`);
    };
    // A proxy, so that files (made by the browser's own Blob) are still Blobs to the page.
    window.Blob = new Proxy(window.Blob, {
      construct(target, args: ConstructorParameters<typeof Blob>, newTarget) {
        const blob = Reflect.construct(target, args, newTarget) as Blob;
        note('a Blob', blob.size);
        return blob;
      },
    });
    const encode = TextEncoder.prototype.encode;
    TextEncoder.prototype.encode = function (this: TextEncoder, text?: string) {
      const bytes = encode.call(this, text);
      note('text encoded', bytes.byteLength);
      return bytes;
    };
    const decode = TextDecoder.prototype.decode;
    TextDecoder.prototype.decode = function (this: TextDecoder, ...args: Parameters<TextDecoder['decode']>) {
      const text = decode.apply(this, args);
      note('text decoded', text.length);
      return text;
    };
  }, LARGE);
  await hookEngineMemory(page);
  await page.goto(served.base);
  await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
  return { page, problems };
}

async function loadFiles(page: Page) {
  const text = manyClaimsRemit(CLAIMS);
  const files = Array.from({ length: FILES }, (_, i) => ({ name: `era${i}.835`, mimeType: 'text/plain', buffer: Buffer.from(text) }));
  await page.getByTestId('file-chooser').setInputFiles(files);
  await page.getByTestId('toolbar-counts').filter({ hasText: `${FILES} ERA files · ${FILES} payments` }).waitFor();
}

const engineWorkers = (page: Page): Worker[] => workersOf(page);

/** The WebAssembly memory of an engine worker, once its engine is loaded. */
async function engineMemory(worker: Worker): Promise<number> {
  let bytes = 0;
  await expect.poll(async () => (bytes = (await wasmBytes(worker)) ?? 0)).toBeGreaterThan(0);
  return bytes;
}

describe('a large load', () => {
  it('saves the service-line CSV of 50 files without copying it on the page\'s thread', async () => {
    const { page, problems } = await open();
    await loadFiles(page);
    const copies = () => page.evaluate(() => [...(window as unknown as { __largeCopies: string[] }).__largeCopies]);
    const before = await copies();
    const saved = await download(page, () => page.getByRole('button', { name: 'CSV', exact: true }).click());
    expect(saved.name).toMatch(/^quorvane_lines_\d{4}-\d{2}-\d{2}\.csv$/);
    expect([...saved.head.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    // The header and one row a claim, each ended by CR LF.
    expect(saved.bytes.toString('utf8').split('\r\n').length - 1).toBe(1 + FILES * CLAIMS);
    expect(saved.bytes.length).toBeGreaterThan(LARGE);
    // Decoding or encoding the file, or copying it into the download's Blob,
    // would hold the page's thread; a worker does the copy.
    expect((await copies()).slice(before.length)).toEqual([]);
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
    expect(loaded - start).toBeGreaterThan(GROWN);

    await page.getByRole('button', { name: 'Clear all' }).click();
    await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
    // The worker that held the files ends; a fresh one serves the page.
    await expect.poll(() => engineWorkers(page)).not.toContain(first);
    await expect.poll(() => engineWorkers(page).length).toBe(1);
    const [fresh] = engineWorkers(page);
    expect(await engineMemory(fresh!)).toBeLessThanOrEqual(start + GROWN);

    await page.getByTestId('file-chooser').setInputFiles({ name: 'after.835', mimeType: 'text/plain', buffer: Buffer.from(manyClaimsRemit(10)) });
    await page.getByTestId('toolbar-counts').filter({ hasText: /^1 ERA file · 1 payment/ }).waitFor();
    expect(problems).toEqual([]);
    await page.close();
  });
});
