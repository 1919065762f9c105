// The engine worker in Chromium: a page built by Vite the way the application
// is built, served under the product's content security policy, connects to
// its engine worker, hands it a batch (the buffers transferred), hears the
// progress and reads the kept files by handle, without a policy error.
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

const client = fileURLToPath(new URL('../../src/engine/async_engine.ts', import.meta.url));
let workDir: string;
let server: Server;
let browser: Browser;
let base: string;

beforeAll(async () => {
  workDir = mkdtempSync(join(tmpdir(), 'qv-engine-worker-'));
  writeFileSync(
    join(workDir, 'index.html'),
    '<!doctype html><html><head><meta charset="UTF-8"><link rel="icon" href="data:,"><script type="module" src="./main.ts"></script></head><body></body></html>',
  );
  writeFileSync(
    join(workDir, 'main.ts'),
    `import { connectEngine } from ${JSON.stringify(client)};
window.qvRun = async (files) => {
  const { engine, road } = await connectEngine();
  const encoded = files.map((f) => ({ name: f.name, buffer: new TextEncoder().encode(f.text).buffer }));
  const reports = (window.qvReports = []);
  const result = await engine.intakeFiles(encoded, (done, total) => reports.push([done, total]));
  const handles = result.entries.filter((e) => e.file).map((e) => e.file.handle);
  const kept = await engine.filterByTin(handles, [], '');
  return {
    road,
    transferred: encoded.every((f) => f.buffer.byteLength === 0),
    entries: result.entries,
    kept: kept.remits.length,
    raw: await engine.rawSegmentText(handles[0]),
  };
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

it('parses in the worker under the page policy and keeps the files there', async () => {
  const page = await browser.newPage();
  const problems = pageProblems(page);
  const response = await page.goto(base);
  expect(response?.headers()['content-security-policy']).toContain("worker-src 'self' blob:");
  const k835 = 'ST*835*0001~BPR*I*5*C*NON************20240301~N1*PR*P~N1*PE*C*FI*123~CLP*A*1*5*5~SE*6*0001~';
  const result = (await page.evaluate(
    (files) => (window as unknown as { qvRun: (f: unknown) => Promise<unknown> }).qvRun(files),
    [
      { name: 'a.835', text: k835 },
      { name: 'b.txt', text: 'hello' },
    ],
  )) as { road: string; transferred: boolean; entries: { type: string }[]; kept: number; raw: string };
  expect(result.road).toBe('worker');
  expect(result.transferred).toBe(true);
  expect(result.entries.map((e) => e.type)).toEqual(['835', 'error']);
  expect(result.kept).toBe(1);
  expect(result.raw).toContain('CLP*A*1*5*5~');
  // Progress comes over its own channel, so it may land after the answer.
  await expect.poll(() => page.evaluate(() => (window as unknown as { qvReports: number[][] }).qvReports.at(-1))).toEqual([2, 2]);
  expect(problems).toEqual([]);
});
