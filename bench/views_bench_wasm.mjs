// The views' queries through the WebAssembly build in Node, over the analysis
// of the generated 835 files that `views_bench --write <dir>` (or export_bench)
// wrote, with no submitted claims and the default options: the
// files are adopted and analysed in the engine, then the steps of
// views_bench_plan.json are timed as views_bench times them natively (each call
// as the facade makes it: arguments in, JSON answer out and parsed).
//
//   node bench/views_bench_wasm.mjs <dir>
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { openEngine } from './wasm_engine.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [dir] = process.argv.slice(2);
if (!dir) {
  console.error('usage: node bench/views_bench_wasm.mjs <dir of 835 files>');
  process.exit(2);
}
const engine = await openEngine();
const m = engine.module;
const decoder = new TextDecoder();

/** Calls `qv_<entry>` and parses its answer, as the facade does, timing both. */
function call(entry, args, payload) {
  const start = performance.now();
  const text = decoder.decode(engine.call(entry, args, payload));
  const value = JSON.parse(text);
  return { ms: performance.now() - start, bytes: text.length, value };
}

const names = readdirSync(dir).filter((n) => n.endsWith('.835')).sort((a, b) => parseInt(a.slice(3)) - parseInt(b.slice(3)));
let start = performance.now();
const remits = names.map((name, i) => call('store_adopt', { kind: '835', name, fileId: `r${i + 1}` }, readFileSync(join(dir, name))).value.handle);
console.log(`adopted ${remits.length} files in ${(performance.now() - start).toFixed(0)} ms`);
start = performance.now();
const overview = call('analyze_keep', { remits, submissions: [], options: { today: '2024-12-31' } }).value;
console.log(
  `analysis: ${overview.summary.claims} claims, ${overview.lineCount} lines, ${overview.itemCount} items ` +
    `(remittances only) in ${(performance.now() - start).toFixed(0)} ms`,
);

const handles = { $analysis: overview.handle, $remits: remits, $submissions: [] };
const bind = (value) =>
  typeof value === 'string' && value in handles
    ? handles[value]
    : Array.isArray(value)
      ? value.map(bind)
      : value && typeof value === 'object'
        ? Object.fromEntries(Object.entries(value).map(([k, v]) => [k, bind(v)]))
        : value;

function report(label, times, bytes) {
  const sorted = [...times].sort((a, b) => a - b);
  const kb = (bytes / 1e3).toFixed(1);
  if (sorted.length === 1) console.log(`${label.padEnd(48)} ${sorted[0].toFixed(2).padStart(8)} ms          ${kb.padStart(9)} kB`);
  else
    console.log(
      `${label.padEnd(48)} ${sorted[sorted.length >> 1].toFixed(2).padStart(8)} ms median, ` +
        `${sorted.at(-1).toFixed(2)} ms longest of ${sorted.length} calls, ${kb} kB`,
    );
}

const plan = JSON.parse(readFileSync(join(here, 'views_bench_plan.json'), 'utf8'));
for (const step of plan.steps) {
  const times = [];
  let bytes = 0;
  if (step.setWorkItems) {
    const { rows } = call('queue_window', { analysis: overview.handle, status: 'all', count: step.setWorkItems }).value;
    const items = Object.fromEntries(rows.map((r) => [r.key, { status: 'recovered', updatedAt: '2024-12-31T10:00:00.000Z' }]));
    const t = call('set_work_items', { items });
    times.push(t.ms);
    bytes = JSON.stringify(items).length;
  } else if (step.setWorkItem) {
    const { rows } = call('queue_window', { analysis: overview.handle, status: 'all', count: 1 }).value;
    times.push(call('set_work_item', { key: rows[0].key, item: { status: 'written_off', updatedAt: '2024-12-31T10:01:00.000Z' } }).ms);
  } else if (step.scroll) {
    const args = bind(step.args);
    for (let offset = 0; ; offset += args.count) {
      const t = call(step.entry, { ...args, offset });
      times.push(t.ms);
      bytes += t.bytes;
      if (offset + args.count >= t.value.total) break;
    }
    console.log(`${`${step.label} (all windows)`.padEnd(48)} ${times.reduce((s, t) => s + t, 0).toFixed(1).padStart(8)} ms in all`);
  } else if (step.searches) {
    for (const search of step.searches) {
      const t = call(step.entry, { ...bind(step.args), search });
      times.push(t.ms);
      bytes = Math.max(bytes, t.bytes);
    }
  } else {
    const t = call(step.entry, bind(step.args));
    times.push(t.ms);
    bytes = t.bytes;
  }
  report(step.label, times, bytes);
}
console.log(`wasm heap: ${(m.HEAPU8.length / 1e6).toFixed(1)} MB`);
