// A month of a large practice loaded into the built page in Debian's Chromium:
// 500 generated 835 files (distinct claims, about 54 MB) chosen in batches of
// 200 (the most one batch reads), with the page in its desktop form (the
// analysis cap of 500; the shell's IPC stood in by a test double). Timed from
// the first batch until the analysed totals cover all 500 files, with the
// longest task on the page's thread and the page's JavaScript heap while it
// happens; then the same load on the in-process road (no worker).
//
//   node bench/page_load_bench.mjs <folder of 835 files> [rounds]
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { BATCH, launchChromium, loadFiles, mb, sampleHeap } from './page_bench_tools.mjs';

const { startServer } = await import('../scripts/serve-web.mjs');

const [folder, roundsText = '3'] = process.argv.slice(2);
if (!folder) {
  console.error('usage: node bench/page_load_bench.mjs <folder of 835 files> [rounds]');
  process.exit(2);
}
const rounds = Number(roundsText);
const files = readdirSync(folder)
  .filter((name) => name.endsWith('.835'))
  .sort()
  .map((name) => join(folder, name));

// The shell's IPC as the page finds it in the desktop window: nothing queued,
// no watched folder, saves accepted. Long tasks are recorded from the start.
const initScript = ({ inProcess }) => {
  window.__QUORVANE_IPC__ = Object.freeze({
    invoke: async (command) => (command === 'take_incoming' ? [] : null),
    listen: async () => () => {},
  });
  if (inProcess) window.Worker = undefined;
  window.__longTasks = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__longTasks.push(entry.duration);
  }).observe({ type: 'longtask', buffered: true });
};

const server = await startServer(0);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium();

async function loadOnce(inProcess) {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  await page.addInitScript(initScript, { inProcess });
  const cdp = await context.newCDPSession(page);
  await page.goto(base);
  await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
  await page.getByText('Up to 200 files per drop').waitFor();

  const heap = await sampleHeap(cdp);
  await page.evaluate(() => (window.__longTasks.length = 0));

  const started = Date.now();
  await loadFiles(page, files);
  const elapsed = Date.now() - started;
  const peakHeap = await heap.stop();
  const longest = await page.evaluate(() => Math.max(0, ...window.__longTasks));
  const counts = await page.getByTestId('toolbar-counts').textContent();
  await context.close();
  return { elapsed, longest, peakHeap, counts };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

console.log(`${files.length} files in batches of ${BATCH}, ${rounds} rounds a road`);
for (const inProcess of [false, true]) {
  const results = [];
  for (let round = 0; round < rounds; round++) results.push(await loadOnce(inProcess));
  console.log(`  ${inProcess ? 'in-process road' : 'engine worker  '}: results in ${median(results.map((r) => r.elapsed))} ms median ` +
    `(${results.map((r) => r.elapsed).join(', ')}), longest task ${Math.round(Math.max(...results.map((r) => r.longest)))} ms, ` +
    `page heap peak ${mb(Math.max(...results.map((r) => r.peakHeap)))} MB`);
  console.log(`    ${results[0].counts}`);
}

await browser.close();
server.close();
