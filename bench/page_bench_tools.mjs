// What the benchmarks of the built page share: Debian's Chromium, the page's
// JavaScript heap sampled while something runs, and 835 files chosen into the
// page in batches until the analysed totals cover them all.
import { readFileSync, readdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startServer } from '../scripts/serve-web.mjs';
import { engineWorkers, wasmBytes } from '../desktop/tests/e2e/engine_memory.mjs';

export { hookEngineMemory } from '../desktop/tests/e2e/engine_memory.mjs';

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
 * Serves a tree's built page (its desktop/dist) as `make web` does, so that
 * another checkout's page is measured by this checkout's benchmark.
 */
export function serveTree(tree) {
  return startServer(0, '127.0.0.1', join(tree, 'desktop/dist'));
}

/** The WebAssembly memory in bytes of the newest engine worker of the page that answers (0 when none). */
export async function engineMemory(page) {
  for (const worker of [...engineWorkers(page)].reverse()) {
    const bytes = await wasmBytes(worker);
    if (bytes) return bytes;
  }
  return 0;
}

/**
 * The page's init script of the benchmarks (`page.addInitScript(benchPage, {
 * quietMs })`): the desktop window's IPC (nothing queued, no watched folder,
 * every save recorded with its time and size in `__saves`), long tasks recorded
 * from the start (`__longTasks`, `__longestSince`), and a timer: `__arm()`
 * before an action; `__settled(busy)` answers `{ms, task}`, from the action's
 * first input event to the page's last change or the engine worker's last
 * answer, once both stayed still for `quietMs` and nothing matches `busy`.
 */
export function benchPage({ quietMs }) {
  window.__saves = [];
  window.__QUORVANE_IPC__ = Object.freeze({
    invoke: async (command, args, options) => {
      // A large save comes in pieces; its save_export then gives the size.
      if (command === 'save_export') {
        const size = Number(options?.headers?.['x-export-size'] ?? args.byteLength);
        window.__saves.push({ at: performance.now(), size, name: options?.headers?.['x-file-name'] });
        return null;
      }
      return command === 'take_incoming' ? [] : null;
    },
    listen: async () => () => {},
  });
  window.__longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__longTasks.push({ start: entry.startTime, ms: entry.duration });
  }).observe({ type: 'longtask', buffered: true });
  window.__longestSince = (since) => Math.max(0, ...window.__longTasks.filter((t) => t.start + t.ms >= since).map((t) => t.ms));
  let start = null;
  let last = 0;
  const observer = new MutationObserver(() => (last = performance.now()));
  // An answer of the engine worker counts as a change too: a search whose
  // first rows stay the same still waits for the engine.
  const PageWorker = window.Worker;
  window.Worker = class extends PageWorker {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', () => {
        if (start !== null) last = performance.now();
      });
    }
  };
  const begin = (event) => {
    if (start === null) start = event.timeStamp;
  };
  const inputs = ['pointerdown', 'keydown', 'input', 'change', 'click', 'scroll'];
  window.__arm = () => {
    start = null;
    last = 0;
    for (const type of inputs) document.addEventListener(type, begin, { capture: true });
    observer.observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
  };
  window.__settled = (busy) =>
    new Promise((done) => {
      const check = () => {
        const now = performance.now();
        const idle = busy ? document.querySelector(busy) === null : true;
        if (start !== null && idle && now - Math.max(last, start) >= quietMs) {
          observer.disconnect();
          for (const type of inputs) document.removeEventListener(type, begin, { capture: true });
          done({ ms: Math.max(last, start) - start, task: window.__longestSince(start) });
        } else requestAnimationFrame(check);
      };
      requestAnimationFrame(check);
    });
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
