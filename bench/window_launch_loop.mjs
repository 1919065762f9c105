// The desktop window started again and again with 500 generated 835 files on
// its command line (WebKitGTK under Xvfb, driven as the window tests drive it),
// each launch a fresh application, until the page shows the analysed totals of
// all of them or its error box. Counts the launches whose analysis ended in a
// WebAssembly trap (the error line "The analysis could not be completed: Out of
// bounds memory access ..." or another trap's words, or the notice that a fresh
// engine took the files in again after one stopped) and every other failure
// (another error line, a file error, no totals in time, an application that
// did not start or ended), and the launches whose web process crashed (the
// application's "The window stopped" dialog, answered with Quit); prints each
// launch's time from the launch to the totals with the 1-minute load average
// beside it. An application that does not end when asked is ended by its
// process id, and every wait on the driver is bounded, so the loop goes on.
// Run through bench/window_launch_loop.sh, which sets up the display:
//   bench/window_launch_loop.sh [--tree DIR] [--out NAME] <folder of 835 files> [launches]
import { appendFileSync, readdirSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import {
  answer, endSession, nameOwner, output, ownerPid, poll, shownDialog, startApp, startDriver, stopDriver,
} from '../src/tests/window/harness.mjs';

const [folder, launchesText = '500'] = process.argv.slice(2);
const launches = Number(launchesText);
const names = readdirSync(folder).filter((name) => name.endsWith('.835')).sort();
const paths = names.map((name) => join(folder, name));
const totals = `${names.length} ERA files · ${names.length} payments`;
const log = join(output, 'launches.jsonl');
// The longest a launch may take to its totals before it counts as failed.
const LAUNCH_LIMIT_MS = 10 * 60_000;
// How long an application asked to quit may take before it is ended by its process id.
const END_LIMIT_MS = 60_000;
// The dialog the application shows when its web process crashed.
const STOPPED = 'The window stopped';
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

// Answers the dialog of a crashed web process, if the application shows it,
// with Quit. Any other dialog is left shown and counted as a failure.
function answerStopped(state) {
  const dialog = shownDialog();
  if (!dialog) return false;
  if (dialog.title === STOPPED) {
    answer(dialog, { button: dialog.buttons.indexOf('Quit') });
    state.crash = true;
  } else {
    state.dialog = dialog.title;
  }
  return true;
}

// Ends the launch's application: its window closed through the driver (when
// the driver still answers), a crashed window's dialog answered, and the
// process ended by its id if it has not left the session's bus in time. The
// bus is the loop's own (window_env.sh), so the name's owner is its application.
async function endApp(session, state) {
  if (session) await endSession(session);
  const gone = await poll('the application to end', async () => {
    answerStopped(state);
    return (await nameOwner()) === null;
  }, END_LIMIT_MS).catch(() => false);
  if (gone) return;
  const owner = await nameOwner();
  if (owner) {
    try {
      process.kill(await ownerPid(owner), 'SIGKILL');
      state.killed = true;
    } catch {
      // It ended meanwhile.
    }
  }
  await poll('the killed application to leave the bus', async () => (await nameOwner()) === null, END_LIMIT_MS);
}

async function launch() {
  const launched = Date.now();
  const load = loadavg()[0];
  const state = { crash: false, dialog: null, killed: false };
  let session;
  let result;
  try {
    session = await startApp(paths);
    await instrument(session);
    // Done when the totals show, when the analysis's error line does (it
    // stays), or when the application shows a dialog (its web process crashed).
    const seen = await poll('the totals, an error or a dialog', async () => {
      if (answerStopped(state)) return { dialog: true };
      // A page that does not answer may have lost its web process: the dialog saying so comes next.
      const bench = await session.run('return window.__launch').catch(() => null);
      if (!bench) return (await nameOwner()) === null ? { ended: true } : null;
      return bench.totals || /The analysis could not be completed/.test(bench.alert ?? '') ? bench : null;
    }, LAUNCH_LIMIT_MS);
    if (seen.dialog || seen.ended) {
      result = { ok: false, trap: false, ms: null, load, error: seen.ended ? 'the application ended' : null };
    } else if (seen.totals && !seen.alert && !seen.recovered) {
      result = { ok: true, ms: seen.totals - launched, load };
    } else {
      const trap = seen.recovered || (/The analysis could not be completed/.test(seen.alert ?? '') && TRAP.test(seen.alert));
      result = { ok: false, trap, ms: seen.totals ? seen.totals - launched : null, load, error: seen.alert ?? 'recovered: a fresh engine took the files in again' };
    }
  } catch (error) {
    result = { ok: false, trap: false, ms: null, load, error: String(error?.message ?? error) };
  }
  try {
    await endApp(session, state);
  } catch (error) {
    result.ok = false;
    result.error = `${result.error ?? ''} the application did not end: ${error?.message ?? error}`.trim();
  }
  if (state.crash) {
    result = { ...result, ok: false, crash: true, error: `${STOPPED}: the web process crashed` };
  } else if (state.dialog) {
    result = { ...result, ok: false, error: `${result.error ?? ''} dialog shown: ${state.dialog}`.trim() };
  }
  if (state.killed) result.killed = true;
  return result;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const results = [];
await startDriver();
try {
  console.log(`${names.length} files on the command line, ${launches} launches, each a fresh application`);
  for (let i = 1; i <= launches; i++) {
    const result = await launch();
    // A launch that went wrong may leave the driver holding its session: the next starts with a fresh driver.
    if (!result.ok) {
      await stopDriver();
      await startDriver();
    }
    results.push(result);
    appendFileSync(log, `${JSON.stringify({ launch: i, ...result })}\n`);
    const kind = result.trap ? 'TRAP' : result.crash ? 'CRASH' : 'FAILED';
    const what = (result.ok ? `totals in ${result.ms} ms` : `${kind}: ${result.error}`) +
      (result.killed ? ' (ended by its process id)' : '');
    console.log(`  launch ${i}: ${what} (load ${result.load.toFixed(1)})`);
  }
} finally {
  await stopDriver();
}
const ok = results.filter((r) => r.ok);
const traps = results.filter((r) => r.trap);
const crashes = results.filter((r) => r.crash);
const times = ok.map((r) => r.ms);
const loads = results.map((r) => r.load);
console.log(`${results.length} launches: ${traps.length} traps, ${crashes.length} web process crashes, ` +
  `${results.length - ok.length - traps.length - crashes.length} other failures; ` +
  (times.length ? `launch to totals ${median(times)} ms median (${Math.min(...times)} to ${Math.max(...times)} ms); ` : '') +
  `load ${Math.min(...loads).toFixed(1)} to ${Math.max(...loads).toFixed(1)} (median ${median(loads).toFixed(1)})`);
