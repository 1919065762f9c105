// The exports of a month of a large practice in the real desktop window
// (WebKitGTK under Xvfb, driven as the window tests drive it): the 500
// generated 835 files (about 54 MB) from the command line, then "CSV" and
// "Excel (6 tabs)" pressed twice each (cold, then warm), and "Clear all".
// Reported, each beside the machine's load: the time from the press until the
// save dialog shows (the page has handed the bytes to the shell) and until the
// file is on disk, the longest the page's thread was held meanwhile (a 10 ms
// heartbeat's longest gap), whether the workbook's progress line showed, and
// the web process's resident memory after the load and after "Clear all".
// Run through bench/window_load_bench.sh, which sets up the display.
//
//   node bench/window_exports_bench.mjs <folder of 835 files>
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { answer, closeApp, fixtures, nextDialog, poll, sleep, startApp, startDriver, stopDriver } from '../src/tests/window/harness.mjs';

const [folder] = process.argv.slice(2);
const names = readdirSync(folder).filter((name) => name.endsWith('.835')).sort();
const totals = `${names.length} ERA files · ${names.length} payments`;
const load = () => `load ${loadavg()[0].toFixed(1)}`;

// The resident memory (MB) of the window's web process (the page and its workers).
function webProcessMemory() {
  let most = 0;
  for (const pid of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      if (!/Name:\s+WebKitWebProces/.test(status)) continue;
      most = Math.max(most, Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] ?? 0));
    } catch {
      // The process ended meanwhile.
    }
  }
  return Math.round(most / 1024);
}

// The heartbeat and the progress line, watched from now on.
function instrument(session) {
  return session.runAsync(`
    const bench = (window.__bench = { stall: 0, progress: false });
    let last = performance.now();
    setInterval(() => {
      const now = performance.now();
      bench.stall = Math.max(bench.stall, now - last);
      last = now;
    }, 10);
    new MutationObserver(() => {
      if (!bench.progress && document.body.innerText.includes('Writing the workbook')) bench.progress = true;
    }).observe(document.body, { subtree: true, childList: true, characterData: true });`);
}

/** Presses an export button: the time until the save dialog shows and until the file is written. */
async function exported(session, name, file) {
  await session.run('window.__bench.stall = 0; window.__bench.progress = false; return null');
  const pressed = Date.now();
  await session.press(name);
  const dialog = await nextDialog(600_000);
  const shown = Date.now() - pressed;
  const target = join(fixtures, file);
  answer(dialog, { paths: [target] });
  await poll(`${file} on disk`, () => existsSync(target) && statSync(target).size > 0, 600_000);
  // The shell writes a temporary file and renames it into place when complete.
  const written = Date.now() - pressed;
  const bench = await session.run('return window.__bench');
  return { shown, written, size: statSync(target).size, stall: bench.stall, progress: bench.progress };
}

await startDriver();
try {
  const session = await startApp(names.map((name) => join(folder, name)));
  await instrument(session);
  await poll('the analysed totals', async () => (await session.text()).includes(totals), 600_000);
  console.log(`  ${names.length} files in the window; web process ${webProcessMemory()} MB resident (${load()})`);
  for (const pass of ['cold', 'warm']) {
    for (const [button, file] of [
      ['CSV', `lines-${pass}.csv`],
      ['Excel (6 tabs)', `workbook-${pass}.xlsx`],
    ]) {
      const r = await exported(session, button, file);
      console.log(`  "${button}" ${pass}: save dialog after ${r.shown} ms, file written after ${r.written} ms (${load()}), ` +
        `${(r.size / 1e6).toFixed(1)} MB, page thread held at most ${Math.round(r.stall)} ms` +
        (button.startsWith('Excel') ? `, progress line ${r.progress ? 'shown' : 'not shown'}` : ''));
    }
  }
  const before = webProcessMemory();
  await session.press('Clear all');
  await poll('the landing page', async () => (await session.text()).includes('Drop your 835 ERAs'));
  // A replaced engine worker ends and a fresh one starts.
  await sleep(2000);
  console.log(`  web process resident memory: ${before} MB after the exports, ${webProcessMemory()} MB after "Clear all" (${load()})`);
  await closeApp(session);
} finally {
  stopDriver();
}
