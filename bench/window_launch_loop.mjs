// The desktop window started again and again with 500 generated 835 files on
// its command line (WebKitGTK under Xvfb, driven as the window tests drive it),
// each launch a fresh application, until the page shows the analysed totals of
// all of them or its error box. Counts the launches whose analysis ended in a
// WebAssembly trap (the error line "The analysis could not be completed: Out of
// bounds memory access ..." or another trap's words, or the notice that a fresh
// engine took the files in again after one stopped) and every other failure
// (another error line, a file error, no totals in time, an application that
// did not start or ended), and prints each launch's time from the launch to the
// totals with the 1-minute load average beside it.
// Run through bench/window_launch_loop.sh, which sets up the display:
//   bench/window_launch_loop.sh [--tree DIR] [--out NAME] <folder of 835 files> [launches]
import { appendFileSync, readdirSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { closeApp, output, poll, startApp, startDriver, stopDriver } from '../src/tests/window/harness.mjs';

const [folder, launchesText = '500'] = process.argv.slice(2);
const launches = Number(launchesText);
const names = readdirSync(folder).filter((name) => name.endsWith('.835')).sort();
const paths = names.map((name) => join(folder, name));
const totals = `${names.length} ERA files · ${names.length} payments`;
const log = join(output, 'launches.jsonl');
// The longest a launch may take to its totals before it counts as failed.
const LAUNCH_LIMIT_MS = 10 * 60_000;
// The notice the page shows when it replaced an engine that stopped and took the files in again.
const RECOVERED = 'The engine stopped with an internal error';
// The words of WebAssembly's traps as JavaScriptCore and V8 give them.
const TRAP = /out of bounds|memory access|unreachable|call_indirect|indirect call|table index|integer (overflow|divide)|divide by zero|stack overflow|RuntimeError/i;

// Watches the page from now on: when the totals show, and what the error box says.
function instrument(session) {
  return session.run(`
    const bench = (window.__launch = { totals: null, alert: null, recovered: false });
    const check = () => {
      if (document.body.textContent.includes(arguments[1])) bench.recovered = true;
      const counts = document.querySelector('[data-testid=toolbar-counts]');
      if (bench.totals === null && counts && counts.textContent.includes(arguments[0])) bench.totals = Date.now();
      const alert = document.querySelector('[role=alert]');
      if (alert) bench.alert = alert.innerText;
    };
    new MutationObserver(check).observe(document.body, { subtree: true, childList: true, characterData: true });
    check();
    return null;`, totals, RECOVERED);
}

async function launch() {
  const launched = Date.now();
  const load = loadavg()[0];
  let session;
  try {
    session = await startApp(paths);
    await instrument(session);
    // Done when the totals show, or when the analysis's error line does (it stays).
    const seen = await poll('the totals or an error', async () => {
      const bench = await session.run('return window.__launch');
      return bench.totals || /The analysis could not be completed/.test(bench.alert ?? '') ? bench : null;
    }, LAUNCH_LIMIT_MS);
    if (seen.totals && !seen.alert && !seen.recovered) return { ok: true, ms: seen.totals - launched, load };
    const trap = seen.recovered || (/The analysis could not be completed/.test(seen.alert ?? '') && TRAP.test(seen.alert));
    return { ok: false, trap, ms: seen.totals ? seen.totals - launched : null, load, error: seen.alert ?? 'recovered: a fresh engine took the files in again' };
  } catch (error) {
    return { ok: false, trap: false, ms: null, load, error: String(error?.message ?? error) };
  } finally {
    if (session) await closeApp(session).catch(() => {});
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const results = [];
await startDriver();
try {
  console.log(`${names.length} files on the command line, ${launches} launches, each a fresh application`);
  for (let i = 1; i <= launches; i++) {
    const result = await launch();
    results.push(result);
    appendFileSync(log, `${JSON.stringify({ launch: i, ...result })}\n`);
    const what = result.ok ? `totals in ${result.ms} ms` : `${result.trap ? 'TRAP' : 'FAILED'}: ${result.error}`;
    console.log(`  launch ${i}: ${what} (load ${result.load.toFixed(1)})`);
  }
} finally {
  stopDriver();
}
const ok = results.filter((r) => r.ok);
const traps = results.filter((r) => r.trap);
const times = ok.map((r) => r.ms);
const loads = results.map((r) => r.load);
console.log(`${results.length} launches: ${traps.length} traps, ${results.length - ok.length - traps.length} other failures; ` +
  (times.length ? `launch to totals ${median(times)} ms median (${Math.min(...times)} to ${Math.max(...times)} ms); ` : '') +
  `load ${Math.min(...loads).toFixed(1)} to ${Math.max(...loads).toFixed(1)} (median ${median(loads).toFixed(1)})`);
