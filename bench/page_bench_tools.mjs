// What the benchmarks of the built page share: Debian's Chromium, the page's
// JavaScript heap sampled while something runs, and 835 files chosen into the
// page in batches until the analysed totals cover them all.
import { readFileSync, readdirSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { extname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import { policyFor } from '../scripts/serve-web.mjs';
import { WASM_MEMORY_HOOK, isEngineWorkerScript } from '../desktop/tests/e2e/engine_memory.mjs';

const desktop = fileURLToPath(new URL('../desktop/', import.meta.url));
const { chromium } = createRequire(join(desktop, 'package.json'))('playwright-core');

export function launchChromium() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking'],
  });
}

/** Samples the page's used JavaScript heap every 50 ms until `stop`, which answers the peak in bytes. */
export async function sampleHeap(cdp) {
  await cdp.send('Performance.enable');
  let peak = 0;
  let sampling = true;
  const running = (async () => {
    while (sampling) {
      const { metrics } = await cdp.send('Performance.getMetrics');
      peak = Math.max(peak, metrics.find((m) => m.name === 'JSHeapUsedSize')?.value ?? 0);
      await new Promise((r) => setTimeout(r, 50));
    }
  })();
  return {
    async stop() {
      sampling = false;
      await running;
      return peak;
    },
  };
}

/** The most files one batch reads. */
export const BATCH = 200;

/** Chooses the files in batches and waits until the toolbar counts every one of them as analysed. */
export async function loadFiles(page, files, timeout = 120_000) {
  const chooser = page.getByTestId('file-chooser');
  for (let at = 0; at < files.length; at += BATCH) await chooser.setInputFiles(files.slice(at, at + BATCH));
  const done = `${files.length} ERA files · ${files.length} payments`;
  await page.getByTestId('toolbar-counts').filter({ hasText: done }).waitFor({ timeout });
}

export const mb = (bytes) => (bytes / 2 ** 20).toFixed(0);

/**
 * Serves a tree's built page (its desktop/dist) on the loopback interface under
 * the page's content security policy, as `make web` does, with the engine
 * worker's memory hook (engine_memory.mjs), so that any tree's engine memory
 * can be read.
 */
export function serveTree(tree) {
  const root = join(tree, 'desktop/dist');
  const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8', '.svg': 'image/svg+xml' };
  const server = createServer(async (req, res) => {
    try {
      const url = new URL(req.url ?? '/', 'http://localhost');
      let path = decodeURIComponent(url.pathname);
      if (path.endsWith('/')) path += 'index.html';
      const file = normalize(join(root, path));
      if (!file.startsWith(root + '/')) return void res.writeHead(404).end();
      let body = await readFile(file);
      const headers = { 'content-type': types[extname(file)] ?? 'application/octet-stream', 'cache-control': 'no-store' };
      if (extname(file) === '.html') headers['content-security-policy'] = policyFor(body.toString('utf8'));
      if (isEngineWorkerScript(file)) body = Buffer.concat([Buffer.from(WASM_MEMORY_HOOK), body]);
      res.writeHead(200, headers).end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

/**
 * The resident memory (bytes) of the largest Chromium renderer that this
 * process started (the page's, with its workers).
 */
export function rendererMemory() {
  const parents = new Map();
  const renderers = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const status = readFileSync(`/proc/${entry}/status`, 'utf8');
      parents.set(Number(entry), Number(/PPid:\s+(\d+)/.exec(status)?.[1] ?? 0));
      if (readFileSync(`/proc/${entry}/cmdline`, 'utf8').includes('--type=renderer'))
        renderers.push({ pid: Number(entry), rss: Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0) * 1024 });
    } catch {
      // The process ended meanwhile.
    }
  }
  const ours = (pid) => {
    for (let p = pid, hops = 0; p > 1 && hops < 10; p = parents.get(p) ?? 0, hops++) if (p === process.pid) return true;
    return false;
  };
  return Math.max(0, ...renderers.filter((r) => ours(r.pid)).map((r) => r.rss));
}
