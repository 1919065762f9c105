// What the page flows share: the built page served with Chromium to open it,
// the tests' own files, dropping files on the page as a person dragging them
// from the file manager would, holding a chosen file's reading back, and
// reading a download, and the recovery queue's items of one type.
import { afterAll, beforeAll, expect } from 'vitest';
import { readFileSync } from 'node:fs';
import type { Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { fileURLToPath } from 'node:url';
import type { Browser, Download, Page } from 'playwright-core';
import { launchChromium, pageProblems } from './browser';
// @ts-expect-error plain JavaScript module without types
import { startServer } from '../../../scripts/serve-web.mjs';

export interface ServedPage {
  browser: Browser;
  /** The page's address. */
  base: string;
}

/** Serves the built page (as `make web` does) and starts Chromium for the test file that calls it. */
export function serveBuiltPage(options: { scrollbars?: boolean } = {}): ServedPage {
  const served = {} as ServedPage;
  let server: Server | undefined;
  beforeAll(async () => {
    server = (await startServer(0)) as Server;
    served.base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;
    served.browser = await launchChromium(options);
  });
  afterAll(async () => {
    await served.browser?.close();
    server?.close();
  });
  return served;
}

/** A new tall page on the landing screen, with the problems it reports collected. */
export async function openLanding(served: ServedPage): Promise<{ page: Page; problems: string[] }> {
  const page = await served.browser.newPage({ viewport: { width: 1400, height: 1600 } });
  const problems = pageProblems(page);
  await page.goto(served.base);
  await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
  return { page, problems };
}

/** A file of the tests' own fixtures. */
export const fixture = (path: string) => readFileSync(fileURLToPath(new URL(`../fixtures/${path}`, import.meta.url)));
/** A small remittance of another practice than the sample data's: one payment of one claim, paid in January 2024. */
export const remit = () => fixture('remit_full.835');
/** Today's UTC date, as export names carry it. */
export const today = () => new Date().toISOString().slice(0, 10);

export async function drop(page: Page, files: { name: string; bytes: Uint8Array | string }[]) {
  const payload = files.map((f) => ({ name: f.name, bytes: [...(typeof f.bytes === 'string' ? new TextEncoder().encode(f.bytes) : f.bytes)] }));
  await page.evaluate((list) => {
    const data = new DataTransfer();
    for (const f of list) data.items.add(new File([new Uint8Array(f.bytes)], f.name));
    const target = document.querySelector('#root > div')!;
    target.dispatchEvent(new DragEvent('dragover', { dataTransfer: data, bubbles: true, cancelable: true }));
    target.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, payload);
}

/**
 * Holds back the page's reading of chosen files (`File.text()`, and the bytes,
 * `File.arrayBuffer()`) until the returned release is called: what the page
 * does while a file is read can then be seen.
 */
export async function holdFileReads(page: Page): Promise<() => Promise<void>> {
  await page.evaluate(() => {
    // A file is read as text or as its bytes: both wait.
    const text = Blob.prototype.text;
    const arrayBuffer = Blob.prototype.arrayBuffer;
    const held = new Promise<void>((resolve) => {
      (window as unknown as { qvReleaseText: () => void }).qvReleaseText = () => {
        Blob.prototype.text = text;
        Blob.prototype.arrayBuffer = arrayBuffer;
        resolve();
      };
    });
    Blob.prototype.text = async function (this: Blob) {
      await held;
      return text.call(this);
    };
    Blob.prototype.arrayBuffer = async function (this: Blob) {
      await held;
      return arrayBuffer.call(this);
    };
  });
  return () => page.evaluate(() => (window as unknown as { qvReleaseText: () => void }).qvReleaseText());
}

/** The download that a click starts: its suggested name and its bytes. */
export async function download(page: Page, click: () => Promise<void>): Promise<{ name: string; bytes: Buffer; head: Buffer }> {
  const [saved] = (await Promise.all([page.waitForEvent('download'), click()])) as [Download, void];
  const bytes = readFileSync((await saved.path())!);
  return { name: saved.suggestedFilename(), bytes, head: bytes.subarray(0, 4) };
}

/** Imports an encrypted bundle through the landing page's restore dialog and waits for its message. */
export async function importBundleFile(page: Page, passphrase: string, bundle: string, message: string) {
  await page.getByRole('button', { name: 'Vault / templates' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByLabel('Vault or bundle passphrase').fill(passphrase);
  await dialog.locator('input[type=file]').first().setInputFiles({ name: 'b.quorvane.json', mimeType: 'application/json', buffer: Buffer.from(bundle) });
  await dialog.getByText(message).waitFor();
  await dialog.getByRole('button', { name: 'Done' }).click();
}

/** The queue's items of one type (its value and label), each as its cells from type to recoverable. */
export async function itemsOfType(page: Page, type: string, label: string): Promise<string[]> {
  await page.getByRole('tab', { name: /^Recovery queue/ }).click();
  await page.getByRole('combobox', { name: 'Type' }).selectOption(type);
  const totals = page.getByTestId('queue-totals');
  const rows = page.getByRole('table', { name: 'Recovery queue' }).locator('tbody tr[aria-rowindex]:not([aria-busy])');
  // Every item of the type is drawn (the window is tall enough), and nothing else.
  const shown = async () => {
    const count = Number((await totals.textContent())?.match(/^(\d+) items? · /)?.[1] ?? -1);
    const types = await rows.locator('td:nth-child(2)').allTextContents();
    return types.length === count && types.every((text) => text === label);
  };
  await expect.poll(shown).toBe(true);
  const items: string[] = [];
  for (const row of await rows.all())
    items.push((await row.locator('td:nth-child(n+2):nth-child(-n+8)').allTextContents()).join(' | '));
  return items.sort();
}
