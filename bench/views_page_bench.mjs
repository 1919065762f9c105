// The views with a month of a large practice loaded, in Debian's Chromium: 500
// generated 835 files (100,000 claims, about 141,600 recovery items) chosen into
// the built page in its desktop form (the shell's IPC stood in by a test
// double), then what a biller does all day: switching to each view, typing a
// search in the queue and in the claims browser one key at a time, changing
// filters, changing an item's status, opening and closing a claim, and
// scrolling the whole queue. Each is timed in the page from the input event to
// the last change of the screen it causes (the screen then stays still for
// 250 ms); the longest task on the page's thread and the page's JavaScript
// heap are recorded throughout.
//
//   node bench/views_page_bench.mjs <folder of 835 files>
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import { benchPage, launchChromium, loadFiles, mb, sampleHeap } from './page_bench_tools.mjs';

const { startServer } = await import('../scripts/serve-web.mjs');

const [folder] = process.argv.slice(2);
if (!folder) {
  console.error('usage: node bench/views_page_bench.mjs <folder of 835 files>');
  process.exit(2);
}
const files = readdirSync(folder)
  .filter((name) => name.endsWith('.835'))
  .sort()
  .map((name) => join(folder, name));
const QUIET_MS = 250;

const server = await startServer(0);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium();
const context = await browser.newContext({ viewport: { width: 1360, height: 880 } });
const page = await context.newPage();
page.on('pageerror', (e) => console.error('page error:', String(e)));
await page.addInitScript(benchPage, { quietMs: QUIET_MS });
const cdp = await context.newCDPSession(page);
await page.goto(base);
await page.getByRole('heading', { name: /Drop your 835 ERAs/ }).waitFor();

const loadStarted = Date.now();
await loadFiles(page, files, 180_000);
const tabs = page.getByRole('tablist', { name: 'Workbench views' });
await tabs.waitFor();
await page.getByText('Balanced ✓').or(page.getByText(/^\d+ off$/)).waitFor({ timeout: 60_000 });
console.log(`${files.length} files loaded and analysed in ${Date.now() - loadStarted} ms; ${await page.getByTestId('toolbar-counts').textContent()}`);

const heap = await sampleHeap(cdp);
await page.evaluate(() => (window.__longTasks.length = 0));

const results = [];
/** Times one action from its first input event to the screen's last change it caused. */
async function timed(label, action, ready) {
  await page.evaluate(() => window.__arm());
  await action();
  const { ms, task } = await page.evaluate((r) => window.__settled(r), ready ?? null);
  results.push({ label, ms, task });
  return { ms, task };
}
const busyRows = 'tr[aria-busy="true"]';

// Switching to each view.
for (const name of [/^Recovery queue/, 'Claims', 'Dashboard', /^Recovery queue/, 'Claims']) {
  await timed(`switch to ${String(name).replace(/[/^]/g, '')}`, () => tabs.getByRole('tab', { name }).click(), busyRows);
}

// The queue: a search typed a key at a time, filters, a status, the whole list scrolled.
await tabs.getByRole('tab', { name: /^Recovery queue/ }).click();
await page.getByTestId('queue-totals').filter({ hasText: /items/ }).waitFor();
console.log(`queue: ${await page.getByTestId('queue-totals').textContent()}`);
const queueSearch = page.getByRole('searchbox', { name: 'Search the queue' });
await queueSearch.click();
for (const key of 'co-45') await timed(`queue search key "${key}"`, () => page.keyboard.type(key), busyRows);
for (let i = 0; i < 5; i++) await timed('queue search backspace', () => page.keyboard.press('Backspace'), busyRows);
await timed('queue type filter', () => page.getByRole('combobox', { name: 'Type' }).selectOption('denial'), busyRows);
await timed('queue status filter', () => page.getByRole('combobox', { name: 'Status', exact: true }).selectOption('all'), busyRows);
await timed('queue type filter back', () => page.getByRole('combobox', { name: 'Type' }).selectOption('all'), busyRows);
await timed('queue status filter back', () => page.getByRole('combobox', { name: 'Status', exact: true }).selectOption('open'), busyRows);
await timed('expand an item', () => page.getByRole('button', { name: 'Item 1', exact: true }).click(), busyRows);
const firstStatus = page.getByRole('table', { name: 'Recovery queue' }).getByLabel('Work status').first();
await timed('mark an item appealed', () => firstStatus.selectOption('appealed'), busyRows);
await timed('open a claim from the queue', () => page.getByRole('button', { name: 'Open claim & raw X12' }).click());
await timed('close the claim', () => page.keyboard.press('Escape'));
await timed('collapse the item', () => page.getByRole('button', { name: 'Item 1', exact: true }).click(), busyRows);

const scroller = page.getByRole('table', { name: 'Recovery queue' }).locator('xpath=..');
const height = await scroller.evaluate((el) => el.scrollHeight - el.clientHeight);
const JUMPS = 60;
const scrolls = [];
for (let i = 1; i <= JUMPS; i++) {
  const top = Math.round((height * i) / JUMPS);
  scrolls.push(await timed('scroll', () => scroller.evaluate((el, y) => (el.scrollTop = y), top), busyRows));
}
results.splice(results.length - JUMPS, JUMPS);
const wheel = [];
await scroller.evaluate((el) => (el.scrollTop = 0));
await scroller.hover();
for (let i = 0; i < 30; i++) wheel.push(await timed('wheel', () => page.mouse.wheel(0, 1200), busyRows));
results.splice(results.length - 30, 30);

// The claims browser: a search typed a key at a time, the outcome filter, a claim opened.
await tabs.getByRole('tab', { name: 'Claims' }).click();
await page.getByTestId('claims-count').filter({ hasText: /claims/ }).waitFor();
const claimsSearch = page.getByRole('searchbox', { name: 'Search claims' });
await claimsSearch.click();
for (const key of 'lopez') await timed(`claims search key "${key}"`, () => page.keyboard.type(key), busyRows);
for (let i = 0; i < 5; i++) await timed('claims search backspace', () => page.keyboard.press('Backspace'), busyRows);
await timed('claims outcome filter', () => page.getByRole('combobox', { name: 'Outcome' }).selectOption('denial'), busyRows);
await timed('claims outcome filter back', () => page.getByRole('combobox', { name: 'Outcome' }).selectOption('all'), busyRows);
await timed('open a claim', () => page.getByRole('table', { name: 'Claims' }).getByRole('button').first().click());
await timed('close the claim with Escape', () => page.keyboard.press('Escape'));
await timed('show 500 more claims', () => page.getByRole('button', { name: /^Show more/ }).click(), busyRows);

const peakHeap = await heap.stop();
const longest = await page.evaluate(() => window.__longestSince(0));
const longTasks = await page.evaluate(() => window.__longTasks.filter((t) => t.ms > 50).length);

const stats = (values) => {
  const sorted = values.map((v) => v.ms).sort((a, b) => a - b);
  const task = Math.max(...values.map((v) => v.task));
  return `median ${Math.round(sorted[Math.floor(sorted.length / 2)])} ms, max ${Math.round(sorted.at(-1))} ms, longest task ${Math.round(task)} ms`;
};
const width = Math.max(...results.map((r) => r.label.length));
for (const r of results)
  console.log(`  ${r.label.padEnd(width)}  ${String(Math.round(r.ms)).padStart(4)} ms${r.task ? `, longest task ${Math.round(r.task)} ms` : ''}${r.ms > 100 ? '  (over 100 ms)' : ''}`);
console.log(`  scrolling the whole queue in ${JUMPS} jumps: ${stats(scrolls)}`);
console.log(`  scrolling by the wheel, 30 turns: ${stats(wheel)}`);
console.log(`longest task on the page's thread: ${Math.round(longest)} ms (${longTasks} tasks over 50 ms); page heap peak ${mb(peakHeap)} MB`);

await browser.close();
server.close();
