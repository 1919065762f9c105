// What the benchmarks of the built page share: Debian's Chromium, the page's
// JavaScript heap sampled while something runs, and 835 files chosen into the
// page in batches until the analysed totals cover them all.
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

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
