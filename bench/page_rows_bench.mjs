// What a biller meets in the page, in Debian's Chromium, with a month of a large
// practice: 500 generated 835 files (about 54 MB, 100,000 claims) in the page's
// desktop form (the shell's IPC stood in by a test double that takes the saves).
// Each figure is printed with the machine's load average beside it:
// - the 500 files chosen in batches of 200 until the analysed totals cover them,
//   cold (a fresh browser profile, so a fresh renderer and engine worker) and
//   warm (after "Clear all", in the same page);
// - the engine's memory: the engine worker's WebAssembly memory and the
//   renderer's resident memory at the start, after the drop, and after
//   "Clear all";
// - the first search keystrokes in the recovery queue, each from the key to the
//   screen's last change;
// - "CSV" and "Excel (6 tabs)": from the click until the page hands the bytes to
//   the shell (the save dialog follows), the longest task on the page's thread
//   meanwhile, and whether a progress line showed; cold (first) and warm;
// - one 15 MB 835 chosen into a fresh page (cold) and again (warm): the
//   engine's parse time and speed.
//
//   node bench/page_rows_bench.mjs [--tree DIR] [--rounds N] <folder of 835 files> <one large .835>
//
// --tree serves another checkout's built page (its desktop/dist) with this
// checkout's benchmark, so two trees are measured by the same code.
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { BATCH, benchPage, engineMemory, hookEngineMemory, launchChromium, mb, rendererMemory, serveTree } from './page_bench_tools.mjs';

const { values: options, positionals } = parseArgs({
  allowPositionals: true,
  options: { tree: { type: 'string' }, rounds: { type: 'string', default: '3' } },
});
const [folder, large] = positionals;
if (!folder || !large) {
  console.error('usage: node bench/page_rows_bench.mjs [--tree DIR] [--rounds N] <folder of 835 files> <one large .835>');
  process.exit(2);
}
const tree = resolve(options.tree ?? new URL('..', import.meta.url).pathname);
const rounds = Number(options.rounds);
const files = readdirSync(folder)
  .filter((name) => name.endsWith('.835'))
  .sort()
  .map((name) => join(folder, name));
const inputBytes = files.reduce((sum, file) => sum + statSync(file).size, 0);
const largeBytes = statSync(large).size;

// How long a person looks at the landing page before choosing files.
const USER_PAUSE_MS = 1000;

/** The load average over the last minute, as printed beside each figure. */
const load = () => `load ${loadavg()[0].toFixed(1)}`;

const server = await serveTree(tree);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium();

async function openPage() {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  await hookEngineMemory(context);
  const page = await context.newPage();
  page.on('pageerror', (e) => console.error('page error:', String(e)));
  await page.addInitScript(benchPage, { quietMs: 250 });
  await page.goto(base);
  await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
  // The page in its desktop form (the analysis cap of 500).
  await page.locator('html[data-shell="desktop"]').waitFor({ state: 'attached' });
  // A person takes a moment to choose files once the page is there.
  await page.waitForTimeout(USER_PAUSE_MS);
  return { context, page };
}

/** Chooses the files in batches; the time until the totals count them all. */
async function loadAll(page) {
  const counts = page.getByTestId('toolbar-counts');
  const started = Date.now();
  const chooser = page.getByTestId('file-chooser');
  for (let at = 0; at < files.length; at += BATCH) await chooser.setInputFiles(files.slice(at, at + BATCH));
  await counts.filter({ hasText: `${files.length} ERA files · ${files.length} payments` }).waitFor({ timeout: 300_000 });
  return Date.now() - started;
}

async function clearAll(page) {
  await page.getByRole('button', { name: 'Clear all' }).click();
  await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();
}

/** Clicks an export button; the time until the bytes reach the shell, the longest task, a progress line. */
async function exported(page, name, progressText) {
  const before = await page.evaluate(() => window.__saves.length);
  const clickedAt = await page.evaluate(() => performance.now());
  await page.getByRole('button', { name, exact: true }).click();
  let progress = false;
  for (;;) {
    const saved = await page.evaluate((n) => window.__saves[n] ?? null, before);
    if (saved) {
      const task = await page.evaluate((since) => window.__longestSince(since), clickedAt);
      return { ms: saved.at - clickedAt, size: saved.size, task, progress };
    }
    if (!progress && progressText) progress = (await page.getByRole('status').filter({ hasText: progressText }).count()) > 0;
    await new Promise((r) => setTimeout(r, 25));
  }
}

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return `${sorted[0]} / ${sorted[Math.floor(sorted.length / 2)]} / ${sorted.at(-1)} ms (min / median / max)`;
};

console.log(`tree ${tree}`);
console.log(`${files.length} files, ${(inputBytes / 1e6).toFixed(1)} MB, in batches of ${BATCH}; ${rounds} rounds`);

// ---- 500 files to the totals, memory, search keys and exports ----
const cold = [];
const warm = [];
for (let round = 0; round < rounds; round++) {
  const { context, page } = await openPage();
  const memoryStart = await engineMemory(page);
  const rssStart = rendererMemory();
  await page.evaluate(() => (window.__longTasks.length = 0));
  const coldMs = await loadAll(page);
  const coldTask = await page.evaluate(() => window.__longestSince(0));
  cold.push(coldMs);
  console.log(`  round ${round + 1}: 500 files to the totals, cold ${coldMs} ms (${load()}), longest page task ${Math.round(coldTask)} ms`);
  const memoryLoaded = await engineMemory(page);
  const rssLoaded = rendererMemory();

  if (round === 0) {
    // The first search in the queue after the load.
    const tabs = page.getByRole('tablist', { name: 'Workbench views' });
    await tabs.getByRole('tab', { name: /^Recovery queue/ }).click();
    await page.getByTestId('queue-totals').filter({ hasText: /items/ }).waitFor();
    await page.getByRole('searchbox', { name: 'Search the queue' }).click();
    const keys = [];
    for (const key of 'co-45') {
      await page.evaluate(() => window.__arm());
      await page.keyboard.type(key);
      const { ms, task } = await page.evaluate(() => window.__settled('tr[aria-busy="true"]'));
      keys.push(`"${key}" ${Math.round(ms)} ms (task ${Math.round(task)} ms, ${load()})`);
    }
    console.log(`  first search keystrokes in the queue: ${keys.join(', ')}`);
    await tabs.getByRole('tab', { name: 'Dashboard' }).click();

    for (const pass of ['cold', 'warm']) {
      const csv = await exported(page, 'CSV');
      console.log(`  "CSV" ${pass}: bytes to the shell in ${Math.round(csv.ms)} ms (${load()}), ${(csv.size / 1e6).toFixed(1)} MB, longest page task ${Math.round(csv.task)} ms`);
      const xlsx = await exported(page, 'Excel (6 tabs)', /workbook/i);
      console.log(`  "Excel (6 tabs)" ${pass}: bytes to the shell in ${Math.round(xlsx.ms)} ms (${load()}), ${(xlsx.size / 1e6).toFixed(1)} MB, ` +
        `longest page task ${Math.round(xlsx.task)} ms, progress line ${xlsx.progress ? 'shown' : 'not shown'}`);
    }
  }

  await clearAll(page);
  // The engine's memory a moment after "Clear all" (a replaced worker starts first).
  await new Promise((r) => setTimeout(r, 1000));
  const memoryCleared = await engineMemory(page);
  const rssCleared = rendererMemory();
  console.log(`  engine memory (WebAssembly): start ${mb(memoryStart)} MB, after the drop ${mb(memoryLoaded)} MB ` +
    `(${(memoryLoaded / inputBytes).toFixed(1)} x the input), after "Clear all" ${mb(memoryCleared)} MB (${load()})`);
  console.log(`  renderer resident memory: start ${mb(rssStart)} MB, after the drop ${mb(rssLoaded)} MB, after "Clear all" ${mb(rssCleared)} MB`);

  await page.evaluate(() => (window.__longTasks.length = 0));
  const warmMs = await loadAll(page);
  warm.push(warmMs);
  console.log(`  round ${round + 1}: 500 files to the totals, warm ${warmMs} ms (${load()}), longest page task ${Math.round(await page.evaluate(() => window.__longestSince(0)))} ms`);
  await context.close();
}
console.log(`500 files to the totals: cold ${stats(cold)}; warm ${stats(warm)}`);

// ---- one large 835: the first parse and the later ones ----
{
  const { context, page } = await openPage();
  const parses = [];
  for (let i = 1; i <= 4; i++) {
    await page.getByTestId('file-chooser').setInputFiles(large);
    const counts = page.getByTestId('toolbar-counts').filter({ hasText: new RegExp(`^${i} ERA file`) });
    await counts.waitFor({ timeout: 120_000 });
    const ms = Number((await counts.textContent()).match(/· (\d+) ms$/)[1]);
    parses.push(`${ms} ms = ${(largeBytes / 1e3 / ms).toFixed(0)} MB/s (${load()})`);
  }
  console.log(`one ${(largeBytes / 1e6).toFixed(1)} MB 835, the engine's parse: first ${parses[0]}; later ${parses.slice(1).join(', ')}`);
  await context.close();
}

await browser.close();
server.close();
