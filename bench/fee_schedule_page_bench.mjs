// A real-sized contract fee schedule in the built page, in Debian's Chromium:
// for schedules of 5,000, 50,000 and 200,000 rows (40 payers, one code a row,
// bench/fee_csv_gen.mjs), each in a fresh page holding the sample data (desktop
// form, the shell's IPC stood in by a test double):
// - the analysis without a schedule: the Medicare "Enable" box turned on and
//   off, each from the click until the page is still again (the analysis of the
//   new settings shown);
// - the import: from choosing the CSV until "Imported …" shows and the
//   schedule's count is drawn, and until the analysis under the schedule is
//   shown (the queue tab's count of open items changes), with the longest task
//   on the page's thread;
// - every tab switch afterwards, from the click until the tab's content is drawn
//   and the page stays still;
// - the analysis with the schedule: the same box turned on and off.
// Each figure is printed with the machine's load average beside it.
//
//   node bench/fee_schedule_page_bench.mjs [--tree DIR] [--sizes 5000,50000,200000]
//
// --tree serves another checkout's built page (its desktop/dist) with this
// checkout's benchmark, so two trees are measured by the same code.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { feeScheduleCsv } from './fee_csv_gen.mjs';
import { benchPage, launchChromium, serveTree } from './page_bench_tools.mjs';

const { values: options } = parseArgs({
  options: { tree: { type: 'string' }, sizes: { type: 'string', default: '5000,50000,200000' } },
});
const tree = resolve(options.tree ?? new URL('..', import.meta.url).pathname);
const sizes = options.sizes.split(',').map(Number);
const QUIET_MS = 250;
// A schedule that freezes the page must still finish: the limit of each wait.
const LIMIT_MS = 600_000;

const load = () => `load ${loadavg()[0].toFixed(1)}`;
const ms = (value) => `${Math.round(value)} ms`;

// The schedules are written to a folder of the benchmark's own, as files a person chooses.
const folder = mkdtempSync(join(tmpdir(), 'qv-fee-bench-'));
const server = await serveTree(tree);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium();

const tabNames = [
  'Dashboard',
  /^Recovery queue/,
  'Claims',
  'Payments & bank',
  'Trends',
  'Code library',
  'Settings & vault',
  'Fee schedules & baselines',
];
const busyRows = 'tr[aria-busy="true"]';

console.log(`tree ${tree}`);
for (const rows of sizes) {
  const csv = Buffer.from(feeScheduleCsv(rows));
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  page.setDefaultTimeout(LIMIT_MS);
  page.on('pageerror', (e) => console.error('page error:', String(e)));
  await page.addInitScript(benchPage, { quietMs: QUIET_MS });
  await page.goto(`${base}?demo=1`);
  const tabs = page.getByRole('tablist', { name: 'Workbench views' });
  await tabs.getByRole('tab', { name: 'Payments & bank' }).waitFor();
  await page.locator('html[data-shell="desktop"]').waitFor({ state: 'attached' });
  await tabs.getByRole('tab', { name: 'Fee schedules & baselines' }).click();
  const enable = page.getByRole('checkbox', { name: 'Enable' });
  await enable.waitFor();
  // The sample data's first analysis and the engine's warm-up settle first.
  await page.waitForTimeout(2000);

  /** Times one action from its input event until the page stays still. */
  const timed = async (action, busy = null) => {
    await page.evaluate(() => window.__arm());
    await action();
    return page.evaluate((b) => window.__settled(b), busy);
  };
  const analysisRounds = async () => {
    const times = [];
    for (let i = 0; i < 4; i++) times.push((await timed(() => enable.click())).ms);
    return times;
  };

  console.log(`== ${rows.toLocaleString('en-US')} rows (${(csv.length / 1e6).toFixed(1)} MB)`);
  const without = await analysisRounds();
  console.log(`  analysis without a schedule (Medicare box turned on/off): ${without.map(ms).join(', ')} (${load()})`);

  // From the file's change event (the file chosen) until the message and the count are drawn, timed in the page.
  const file = join(folder, `fees-${rows}.csv`);
  writeFileSync(file, csv);
  await page.evaluate((n) => {
    window.__arm();
    window.__longTasks.length = 0;
    const counts = [String(n), n.toLocaleString('en-US')];
    // The queue's tab counts the open items: under the schedule it counts more.
    const queueTab = () => [...document.querySelectorAll('[role="tab"]')].find((t) => t.textContent.startsWith('Recovery queue'))?.textContent;
    const before = queueTab();
    let chosen = null;
    document.querySelector('[data-testid="fee-chooser"]').addEventListener('change', (e) => (chosen ??= e.timeStamp), { capture: true, once: true });
    window.__analysisShown = new Promise((done) => {
      const observer = new MutationObserver(() => {
        if (chosen === null || queueTab() === before) return;
        observer.disconnect();
        done(performance.now() - chosen);
      });
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    window.__importShown = new Promise((done) => {
      const drawn = () =>
        [...document.querySelectorAll('p, [role="status"], [role="alert"]')].some((p) => /^Imported [\d,]+ contracted rates/.test(p.textContent)) &&
        [...document.querySelectorAll('h2, h3')].some((h) => counts.some((c) => h.textContent === `Contract fee schedule (${c})`));
      const observer = new MutationObserver(() => {
        if (chosen === null || !drawn()) return;
        observer.disconnect();
        done(performance.now() - chosen);
      });
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
    });
  }, rows);
  await page.getByTestId('fee-chooser').setInputFiles(file);
  const shown = await page.evaluate(() => window.__importShown);
  const analysed = await page.evaluate(() => window.__analysisShown);
  const settled = await page.evaluate(() => window.__settled(null));
  rmSync(file);
  console.log(
    `  import: "Imported …" and the count drawn ${ms(shown)} after the file was chosen; the analysis under the schedule ` +
      `shown (the queue's count) after ${ms(analysed)}; longest task on the page's thread ${ms(settled.task)} (${load()})`,
  );

  const switches = [];
  for (const name of tabNames) {
    const { ms: took, task } = await timed(() => tabs.getByRole('tab', { name }).click(), busyRows);
    switches.push(`${String(name).replace(/[/^]/g, '')} ${ms(took)}${task > 50 ? ` (task ${ms(task)})` : ''}`);
  }
  console.log(`  tab switches: ${switches.join(', ')} (${load()})`);

  const withSchedule = await analysisRounds();
  console.log(`  analysis with the schedule (Medicare box turned on/off): ${withSchedule.map(ms).join(', ')} (${load()})`);
  await context.close();
}

await browser.close();
server.close();
rmSync(folder, { recursive: true, force: true });
