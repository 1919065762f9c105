// The real parsing worker in Chromium: a page built by Vite the way the
// application builds it (createParseWorker), served under the product's content
// security policy, posts two ParseRequests and receives two ParseResponses, in
// order, each with its own id.
import { afterAll, beforeAll, expect, it } from 'vitest';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import type { Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import type { Browser } from 'playwright-core';
import { launchChromium, pageProblems } from './browser';
// @ts-expect-error plain JavaScript module without types
import { startServer } from '../../../scripts/serve-web.mjs';

const client = fileURLToPath(new URL('../../src/ingest/parse_worker_client.ts', import.meta.url));
let workDir: string;
let server: Server;
let browser: Browser;
let base: string;

beforeAll(async () => {
  workDir = mkdtempSync(join(tmpdir(), 'qv-worker-page-'));
  writeFileSync(
    join(workDir, 'index.html'),
    '<!doctype html><html><head><meta charset="UTF-8"><link rel="icon" href="data:,"><script type="module" src="./main.ts"></script></head><body></body></html>',
  );
  writeFileSync(
    join(workDir, 'main.ts'),
    `import { createParseWorker } from ${JSON.stringify(client)};
const worker = createParseWorker();
const responses = [];
const w = window;
w.qvResponses = responses;
w.qvWorkerStarted = worker !== undefined;
if (worker) {
  worker.onmessage = (event) => responses.push(event.data);
  worker.onerror = (event) => responses.push({ error: String(event.message) });
}
w.qvPost = (id, files) => {
  const encoded = files.map((f) => ({ name: f.name, buffer: new TextEncoder().encode(f.text).buffer }));
  worker.postMessage({ id, files: encoded }, encoded.map((f) => f.buffer));
  return encoded.every((f) => f.buffer.byteLength === 0);
};
`,
  );
  await build({
    configFile: false,
    logLevel: 'error',
    root: workDir,
    base: './',
    build: { outDir: join(workDir, 'dist'), target: 'es2022', chunkSizeWarningLimit: 8192 },
    worker: { format: 'es' },
  });
  server = (await startServer(0, '127.0.0.1', join(workDir, 'dist'))) as Server;
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}/`;
  browser = await launchChromium();
});

afterAll(async () => {
  await browser?.close();
  server?.close();
  if (workDir) rmSync(workDir, { recursive: true, force: true });
});

it('answers two requests in order under the page policy', async () => {
  const page = await browser.newPage();
  const problems = pageProblems(page);
  const response = await page.goto(base);
  expect(response?.headers()['content-security-policy']).toContain("worker-src 'self' blob:");
  expect(await page.evaluate(() => (window as unknown as { qvWorkerStarted: boolean }).qvWorkerStarted)).toBe(true);

  const transferred = await page.evaluate(() => {
    const w = window as unknown as { qvPost: (id: number, files: { name: string; text: string }[]) => boolean };
    const k837 = 'ST*837*0001~CLM*P1*10~SE*3*0001~';
    const first = w.qvPost(1, [
      { name: 'a.837', text: k837 },
      { name: 'b.999', text: 'ST*999*1~AK2*837*1~IK5*R~SE*4*1~' },
    ]);
    const second = w.qvPost(2, [{ name: 'c.txt', text: 'hello' }]);
    return first && second;
  });
  expect(transferred).toBe(true);  // the buffers were handed over, not copied

  const read = () => page.evaluate(() => (window as unknown as { qvResponses: unknown[] }).qvResponses);
  await expect.poll(async () => (await read()).length, { timeout: 30_000 }).toBe(2);
  const [first, second] = (await read()) as {
    id: number;
    entries: { type: string; name?: string; file?: { id: string } }[];
    ms: number;
  }[];
  expect(first!.id).toBe(1);
  expect(first!.entries.map((e) => e.type)).toEqual(['837', 'ack']);
  expect(first!.entries.map((e) => e.file?.id)).toEqual(['s1', 'a2']);
  expect(Number.isInteger(first!.ms)).toBe(true);
  expect(second!.id).toBe(2);
  expect(second!.entries).toEqual([
    { type: 'error', name: 'c.txt', message: 'Not recognized as an 835, 837, 277CA, 999 or CSV file.' },
  ]);
  expect(problems).toEqual([]);
});
