// Runs the engine's WebAssembly module again and again in JavaScriptCore's
// `jsc` shell (the JavaScriptCore of the desktop window's WebKitGTK), each run
// a fresh jsc process going through the window's calls (jsc_engine_run.mjs),
// several processes side by side, and counts the runs that end in a
// WebAssembly trap, with their stacks. Each configuration is a set of
// JavaScriptCore options; the runs of the configurations are interleaved, so
// that each meets the same load, and the same seeds (the same warm-up points)
// are run under each. Prints per configuration the runs, traps, other failures
// (an engine error, a jsc that crashed or hung, an answer unlike the other
// runs'), the time per run and the 1-minute load average while they ran.
// Started by bench/jsc_fault_loop.sh, which builds what it needs:
//   node bench/jsc_fault_loop.mjs --module M --files DIR [--runs N] [--jobs J]
//     [--seed S] [--per-process K] [--thread main|worker|worker-busy] [--stress CPUS] [--log FILE] [--inject-trap]
//     [--config "<jsc options>"]...      (no --config: the defaults alone)
import { spawn, spawnSync } from 'node:child_process';
import { appendFileSync, copyFileSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

function parseArgs(argv) {
  const options = { runs: 400, jobs: cpus().length, seed: 1, stress: 0, configs: [], injectTrap: false, timeout: 600, perProcess: 1, thread: 'main' };
  for (let i = 0; i < argv.length; i++) {
    const value = () => {
      if (i + 1 >= argv.length) throw new Error(`${argv[i]} needs a value`);
      return argv[++i];
    };
    switch (argv[i]) {
      case '--module': options.module = resolve(value()); break;
      case '--files': options.files = resolve(value()); break;
      case '--runs': options.runs = Number(value()); break;
      case '--jobs': options.jobs = Number(value()); break;
      case '--seed': options.seed = Number(value()); break;
      case '--stress': options.stress = Number(value()); break;
      case '--log': options.log = resolve(value()); break;
      case '--timeout': options.timeout = Number(value()); break;
      case '--per-process': options.perProcess = Number(value()); break;
      case '--thread': options.thread = value(); break;
      case '--config': options.configs.push(value().split(/\s+/).filter(Boolean)); break;
      case '--inject-trap': options.injectTrap = true; break;
      default: throw new Error(`unknown argument ${argv[i]}`);
    }
  }
  if (!options.module || !options.files) throw new Error('--module and --files are needed');
  if (!options.configs.length) options.configs.push([]);
  return options;
}

const options = parseArgs(process.argv.slice(2));
const label = (config) => (config.length ? config.join(' ') : '(defaults)');

// The jsc shell comes from the 4.0 build of the same WebKitGTK source as the
// window's 4.1 library: their versions must be the same for the figures to
// speak for the window.
const versions = spawnSync('dpkg-query', ['-W', '-f', '${Package} ${Version}\n', 'libjavascriptcoregtk-4.0-18', 'libjavascriptcoregtk-4.1-0', 'libwebkit2gtk-4.1-0'], { encoding: 'utf8' }).stdout.trim().split('\n');
console.log(`JavaScriptCore: ${versions.join(', ')}`);
if (new Set(versions.map((line) => line.split(' ')[1])).size !== 1)
  console.log('  warning: the jsc shell and the window\'s WebKitGTK are not the same version');

// A configuration's options must be known to this jsc, or it would run the defaults and say so only on stderr.
for (const config of options.configs) {
  const check = spawnSync('jsc', ['--validateOptions=true', ...config, '-e', ''], { encoding: 'utf8' });
  if (check.status !== 0) {
    console.error(`jsc refuses the options ${label(config)}: ${(check.stderr || check.stdout).trim()}`);
    process.exit(2);
  }
}

const work = mkdtempSync(join(tmpdir(), 'jsc-fault-'));
const list = join(work, 'files.txt');
// The loop runs its own copy of the driver: a change to the checkout's files meanwhile does not reach it.
for (const name of ['jsc_engine_run.mjs', 'jsc_engine_sequence.js']) copyFileSync(join(here, name), join(work, name));
const driver = join(work, 'jsc_engine_run.mjs');
const names = readdirSync(options.files).filter((name) => name.endsWith('.835')).sort();
writeFileSync(list, names.map((name) => join(options.files, name)).join('\n'));

let stress = null;
if (options.stress > 0) {
  stress = spawn('stress-ng', ['--cpu', String(options.stress), '--quiet'], { stdio: 'ignore' });
}

// The jsc processes running, ended with the loop when it is stopped.
const children = new Set();
for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => {
    for (const child of children) child.kill('SIGKILL');
    stress?.kill('SIGTERM');
    rmSync(work, { recursive: true, force: true });
    process.exit(130);
  });
}

const runs = [];
// Each process makes `perProcess` runs, a fresh instance each; a trap ends its runs.
const tasks = Math.ceil(options.runs / options.perProcess) * options.configs.length;
const total = tasks * options.perProcess;
let next = 0;
let done = 0;

function record(run) {
  if (options.log) appendFileSync(options.log, `${JSON.stringify(run)}\n`);
  runs.push(run);
  done++;
  if (!run.ok) console.log(`  run ${done} (${run.config}, seed ${run.seed}, load ${run.load.toFixed(1)}): ${run.trap ? 'TRAP' : 'failure'} in ${run.step ?? '?'}: ${run.error}`);
  else if (done % 50 === 0) console.log(`  ${done}/${total} runs, load ${run.load.toFixed(1)}`);
}

function runProcess(task) {
  const config = options.configs[task % options.configs.length];
  const firstSeed = options.seed + Math.floor(task / options.configs.length) * options.perProcess;
  const args = [...config, driver, '--', options.module, list, String(firstSeed), String(options.perProcess), options.thread];
  if (options.injectTrap) args.push('inject-trap');
  const load = loadavg()[0];
  return new Promise((finish) => {
    const child = spawn('jsc', args, { stdio: ['ignore', 'pipe', 'pipe'] });
    children.add(child);
    let out = '';
    let err = '';
    let seen = 0;
    let trapped = false;
    const take = (line) => {
      let run;
      try {
        run = JSON.parse(line);
      } catch {
        return;
      }
      seen++;
      trapped ||= run.trap;
      record(Object.assign(run, { config: label(config), load: loadavg()[0] }));
    };
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const lines = out.split('\n');
      out = lines.pop();
      lines.forEach(take);
    });
    child.stderr.on('data', (chunk) => (err += chunk));
    const timer = setTimeout(() => child.kill('SIGKILL'), options.timeout * 1000 * options.perProcess);
    child.on('close', (code, signal) => {
      clearTimeout(timer);
      children.delete(child);
      if (out.trim()) take(out.trim());
      // A process that ended without its runs' results (a crash, a hang) fails the run it was in.
      if (seen < options.perProcess && !trapped) {
        // The driver names each step on stderr before it starts: the last one is where it died.
        const lines = err.trim().split('\n');
        const steps = lines.filter((line) => /^seed \d+: /.test(line));
        record({
          seed: firstSeed + seen, config: label(config), load, ok: false, trap: false,
          step: steps.at(-1)?.replace(/^seed \d+: /, ''),
          error: signal ? `jsc ended by ${signal}` : `jsc exited with status ${code} without the run's result`,
          stack: lines.filter((line) => !/^seed \d+: /.test(line)).join('\n').slice(-2000),
        });
      }
      finish();
    });
  });
}

async function worker() {
  while (next < tasks) await runProcess(next++);
}

const began = Date.now();
try {
  await Promise.all(Array.from({ length: Math.min(options.jobs, tasks) }, worker));
} finally {
  if (stress) stress.kill('SIGTERM');
  rmSync(work, { recursive: true, force: true });
}

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
// The answers of a sound run are the same in every run; the most common digest is taken for them.
const digests = new Map();
for (const run of runs) if (run.ok) digests.set(run.answers, (digests.get(run.answers) ?? 0) + 1);
const usual = [...digests.entries()].sort((a, b) => b[1] - a[1])[0]?.[0];

console.log(`\n${names.length} files, ${options.jobs} jsc processes side by side, ${options.perProcess} run(s) a process on its ${{ main: 'main thread', worker: 'worker thread beside a main thread at work', 'worker-busy': 'worker thread beside a main thread working without pause' }[options.thread]}${options.stress ? `, stress-ng on ${options.stress} CPUs` : ''}, ` +
  `seeds from ${options.seed}, ${Math.round((Date.now() - began) / 1000)} s in all`);
for (const config of options.configs) {
  const mine = runs.filter((run) => run.config === label(config));
  const traps = mine.filter((run) => run.trap);
  const wrong = mine.filter((run) => run.ok && run.answers !== usual);
  const failed = mine.filter((run) => !run.ok && !run.trap);
  const ok = mine.filter((run) => run.ok);
  const loads = mine.map((run) => run.load);
  const seconds = (ms) => (ms / 1000).toFixed(2);
  console.log(`${label(config)}: ${mine.length} runs, ${traps.length} traps, ${failed.length + wrong.length} other failures` +
    (ok.length ? `; per run ${seconds(quantile(ok.map((r) => r.ms), 0.5))} s median, ${seconds(quantile(ok.map((r) => r.ms), 0.9))} s at the 90th percentile` : '') +
    `; load ${quantile(loads, 0).toFixed(1)} to ${quantile(loads, 1).toFixed(1)} (median ${quantile(loads, 0.5).toFixed(1)})`);
  // Traps grouped by their step and stack, with the seeds that replay them.
  const groups = new Map();
  for (const run of [...traps, ...failed, ...wrong]) {
    const key = run.ok ? `answers ${run.answers} instead of ${usual}` : `${run.step ?? '?'}: ${run.error}\n${run.stack}`;
    const group = groups.get(key) ?? [];
    group.push(`${run.seed} (load ${run.load.toFixed(1)})`);
    groups.set(key, group);
  }
  for (const [key, seeds] of groups) {
    console.log(`  ${seeds.length}x, seeds ${seeds.join(', ')}:`);
    for (const line of key.split('\n')) console.log(`      ${line}`);
  }
}
