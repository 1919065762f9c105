// The engine worker in Chromium: a page built by Vite the way the application
// is built, served under the product's content security policy, connects to
// its engine worker, hands it a batch (the buffers transferred), hears the
// progress and reads the kept files by handle, without a policy error; and the
// workbook the worker writes, its parts deflated by Chromium's own deflate in
// workers of their own, holds the parts that the engine's single writer makes.
import { afterAll, beforeAll, expect, it } from 'vitest';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import type { Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'vite';
import type { Browser } from 'playwright-core';
import { unzipSync } from 'fflate';
import { launchChromium, pageProblems } from './browser';
import { loadEngine } from '../../src/engine/facade';
// @ts-expect-error plain JavaScript module without types
import { startServer } from '../../../scripts/serve-web.mjs';

const client = fileURLToPath(new URL('../../src/engine/worker/async_engine.ts', import.meta.url));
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
window.qvWorkbook = async (files, now) => {
  const { engine } = await connectEngine();
  const encoded = files.map((f) => ({ name: f.name, buffer: new TextEncoder().encode(f.text).buffer }));
  const { entries } = await engine.intakeFiles(encoded);
  const held = (type) => entries.filter((e) => e.type === type).map((e) => e.file.handle);
  await engine.resetRedactor(true, held('835'), held('837'));
  const analysis = await engine.analyzeKeep({ remits: held('835'), submissions: held('837') }, { today: now.slice(0, 10) });
  const reports = [];
  const bytes = await engine.exportWorkbookXlsx({ remits: held('835'), analysis: analysis.handle }, now, (f) => reports.push(f));
  return { bytes: Array.from(bytes), reports };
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

it('writes the workbook with its parts deflated beside the engine, as the engine\'s single writer makes them', async () => {
  const page = await browser.newPage();
  const problems = pageProblems(page);
  await page.goto(base);
  const today = '2026-03-01';
  const now = `${today}T10:00:00.000Z`;
  const node = await loadEngine();
  const files = node.buildDemoFiles(today).files;
  const result = (await page.evaluate(
    ([f, n]) => (window as unknown as { qvWorkbook: (f: unknown, n: string) => Promise<unknown> }).qvWorkbook(f, n),
    [files, now] as const,
  )) as { bytes: number[]; reports: number[] };
  // The same files, masking and moment through the engine's own writer (one
  // thread, its imported deflate) in Node.
  const isClaims = (name: string) => name.endsWith('.837');
  const remits = files.filter((f) => !isClaims(f.name)).map((f, i) => node.adoptFile('835', f.text, f.name, `r${i + 1}`).handle);
  const subs = files.filter((f) => isClaims(f.name)).map((f) => node.adoptFile('837', f.text, f.name, 's1').handle);
  node.resetRedactor(true, remits, subs);
  const analysis = node.analyzeKeep({ remits, submissions: subs }, { today });
  const reference = node.core.bytes('export_workbook_xlsx', { remits, analysis: analysis.handle, now });
  const parts = (bytes: Uint8Array) => Object.entries(unzipSync(bytes)).map(([name, data]) => [name, Buffer.from(data).toString('utf8')]);
  const written = parts(new Uint8Array(result.bytes));
  expect(written.map(([name]) => name)).toEqual(parts(reference).map(([name]) => name));
  expect(written).toEqual(parts(reference));
  // The share done was heard, ending with the whole.
  expect(result.reports.at(-1)).toBe(1);
  expect(problems).toEqual([]);
  node.clearStore();
  await page.close();
});
