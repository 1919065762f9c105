// A month of a large practice reaching the real desktop window (WebKitGTK under
// Xvfb, driven as the window tests drive it): 500 generated 835 files (about
// 54 MB) handed over by the shell from the command line, the import-folder
// dialog and the watched folder, each round in a freshly started application.
// Reported per source: the time until the analysed totals cover all 500 files,
// from the launch (command line) or from the shell's incoming event; the
// longest the page's thread was held meanwhile (a 10 ms heartbeat's longest
// gap); and the peak resident memory of the window's processes.
// Run through bench/window_load_bench.sh, which sets up the display.
import { copyFileSync, mkdirSync, readFileSync, readdirSync, realpathSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { answer, app, closeApp, fixtures, nextDialog, poll, startApp, startDriver, stopDriver } from '../src/tests/window/harness.mjs';

const [folder, roundsText = '3'] = process.argv.slice(2);
const rounds = Number(roundsText);
const names = readdirSync(folder).filter((name) => name.endsWith('.835')).sort();
const paths = names.map((name) => join(folder, name));
const totals = `${names.length} ERA files · ${names.length} payments`;

// Watches the page from now on: the incoming event, the totals, the heartbeat.
function instrument(session) {
  return session.runAsync(`
    const bench = (window.__bench = { incoming: null, totals: null, stall: 0 });
    await window.__QUORVANE_IPC__.listen('quorvane://incoming', () => { bench.incoming ??= Date.now(); });
    let last = performance.now();
    const beat = setInterval(() => {
      const now = performance.now();
      bench.stall = Math.max(bench.stall, now - last);
      last = now;
    }, 10);
    const check = () => {
      const counts = document.querySelector('[data-testid=toolbar-counts]');
      if (bench.totals === null && counts && counts.textContent.includes(args[0])) {
        bench.totals = Date.now();
        bench.sincePageStart = performance.now();
        clearInterval(beat);
        observer.disconnect();
      }
    };
    const observer = new MutationObserver(check);
    observer.observe(document.body, { subtree: true, childList: true, characterData: true });
    check();`, totals);
}

async function finished(session) {
  return poll('the analysed totals', () => session.run('return window.__bench.totals && window.__bench'), 600_000);
}

// The peak resident memory (MB) of the application and of the WebKit processes it started.
function peakMemory() {
  const target = realpathSync(app);
  const status = (pid) => {
    try {
      return readFileSync(`/proc/${pid}/status`, 'utf8');
    } catch {
      return '';
    }
  };
  const field = (text, name) => Number(new RegExp(`${name}:\\s+(\\S+)`).exec(text)?.[1] ?? 0);
  const pids = readdirSync('/proc').filter((entry) => /^\d+$/.test(entry));
  const main = pids.find((pid) => {
    try {
      return realpathSync(`/proc/${pid}/exe`) === target;
    } catch {
      return false;
    }
  });
  const peaks = {};
  for (const pid of pids) {
    const text = status(pid);
    if (pid !== main && String(field(text, 'PPid')) !== main) continue;
    const name = /Name:\s+(\S+)/.exec(text)?.[1] ?? pid;
    peaks[name] = Math.round(field(text, 'VmHWM') / 1024);
  }
  return peaks;
}

async function commandLine() {
  const launched = Date.now();
  const session = await startApp(paths);
  await instrument(session);
  const bench = await finished(session);
  return { session, bench, ms: bench.totals - launched, note: `page start to totals ${Math.round(bench.sincePageStart)} ms` };
}

async function importFolder() {
  const session = await startApp([]);
  await instrument(session);
  await session.invoke('import_folder_dialog', {});
  const dialog = await nextDialog();
  const answered = Date.now();
  answer(dialog, { paths: [folder] });
  const bench = await finished(session);
  return { session, bench, ms: bench.totals - bench.incoming, note: `folder answered to totals ${bench.totals - answered} ms` };
}

let watchRound = 0;
async function watchedFolder() {
  const watched = join(fixtures, `watched-${++watchRound}`);
  mkdirSync(watched, { recursive: true });
  const session = await startApp([]);
  await instrument(session);
  await session.invoke('watch_set', { path: watched });
  for (const name of names) copyFileSync(join(folder, name), join(watched, name));
  const bench = await finished(session);
  await session.invoke('watch_set', { path: null });
  return { session, bench, ms: bench.totals - bench.incoming, note: 'the folder is polled every 4 s; timed from the event' };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

await startDriver();
try {
  console.log(`${names.length} files, ${rounds} rounds a source, each in a fresh window`);
  for (const [label, load] of [
    ['command line   ', commandLine],
    ['import folder  ', importFolder],
    ['watched folder ', watchedFolder],
  ]) {
    const results = [];
    for (let round = 0; round < rounds; round++) {
      const { session, bench, ms, note } = await load();
      results.push({ ms, load: loadavg()[0].toFixed(1), stall: bench.stall, memory: peakMemory(), note });
      await closeApp(session);
    }
    const memory = results.at(-1).memory;
    console.log(`  ${label}: totals in ${median(results.map((r) => r.ms))} ms median (${results.map((r) => `${r.ms} at load ${r.load}`).join(', ')}), ` +
      `page thread held at most ${Math.round(Math.max(...results.map((r) => r.stall)))} ms`);
    console.log(`    ${results.map((r) => r.note).join('; ')}`);
    console.log(`    peak memory (MB): ${Object.entries(memory).map(([name, mb]) => `${name} ${mb}`).join(', ')}`);
  }
} finally {
  stopDriver();
}
