// The six-sheet workbook, the monthly report and an appeal letter through the
// WebAssembly build in Node, over the 835 files that export_bench wrote (the
// files alone, analysed under the same options; no submitted claims): the files
// are adopted into the engine store, analysed and kept there, and each export
// is written from the kept analysis (the workbook with the facade's fflate
// codec), as the page does it. The letter is that of the item export_bench named
// in letter-item.txt.
//
//   node bench/export_bench_wasm.mjs <folder of .835 files> [rounds]
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { openEngine } from './wasm_engine.mjs';

const [folder, roundsText] = process.argv.slice(2);
if (!folder) {
  console.error('usage: node bench/export_bench_wasm.mjs <folder of .835 files> [rounds]');
  process.exit(2);
}
const rounds = Number(roundsText ?? 3);
const { module: m, call } = await openEngine();
const decoder = new TextDecoder();

// The options of the native benchmark's inputs (analysis_inputs.cpp).
const codes = ['99213', '99214', '99203', '85025', '80053', '36415', '93000', '71046', '97110'];
const feeSchedule = codes.flatMap((procedure, i) => [
  { id: `fs-${2 * i + 1}`, payerPattern: '*', procedure, allowedCents: 9000 },
  { id: `fs-${2 * i + 2}`, payerPattern: 'AETNA', procedure, modifier: '25', allowedCents: 11000 },
]);
const options = {
  today: '2024-12-31',
  customRules: [
    { pattern: 'blue', appealDays: 90, timelyFilingDays: 180 },
    { pattern: 'health', appealDays: 120, timelyFilingDays: 365 },
  ],
  feeSchedule,
  mpfs: { enabled: true },
};

const names = readdirSync(folder).filter((n) => n.endsWith('.835'));
names.sort((a, b) => Number(a.match(/\d+/)[0]) - Number(b.match(/\d+/)[0]));
const remits = names.map((name, i) => {
  const bytes = readFileSync(join(folder, name));
  return JSON.parse(decoder.decode(call('store_adopt', { kind: '835', name, fileId: `r${i + 1}`, size: bytes.length }, bytes))).handle;
});
call('redactor_reset', { enabled: false });
const overview = JSON.parse(decoder.decode(call('analyze_keep', { remits, options })));
console.log(`analysis       ${names.length} files, ${overview.summary.claims} claims, ${overview.itemCount} items`);

const heapBefore = m.HEAPU8.length;
const ms = [];
let size = 0;
for (let i = 0; i < rounds; i++) {
  const start = process.hrtime.bigint();
  size = call('export_workbook_xlsx', { remits, analysis: overview.handle, now: '2024-12-31T12:00:00.000Z' }).length;
  ms.push(Number(process.hrtime.bigint() - start) / 1e6);
}
ms.sort((a, b) => a - b);
console.log(
  `workbook wasm  ${ms[0].toFixed(0)} ms best, ${ms[Math.floor(ms.length / 2)].toFixed(0)} ms median, ` +
    `${(size / 1e6).toFixed(1)} MB (${rounds} rounds); the native benchmark's "files alone" line gives the cells`,
);
console.log(`wasm heap      grew by ${((m.HEAPU8.length - heapBefore) / size).toFixed(2)} x output while writing`);

// The printed documents, with masking on as in a shared report.
call('redactor_reset', { enabled: true });
call('redactor_seed', { remits, subs: [] });
const timed = (label, entry, args) => {
  const times = [];
  let bytes = 0;
  for (let i = 0; i < rounds; i++) {
    const start = process.hrtime.bigint();
    bytes = call(entry, args).length;
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  times.sort((a, b) => a - b);
  console.log(
    `${label.padEnd(14)} ${times[0].toFixed(1)} ms best, ${times[Math.floor(times.length / 2)].toFixed(1)} ms median, ` +
      `${bytes} bytes (${rounds} rounds)`,
  );
};
const now = '2024-12-31T12:00:00.000Z';
const workspace = { workspaceName: 'Bench Practice', tin: '12-3456789' };
timed('report wasm', 'monthly_report_pdf', { remits, analysis: overview.handle, ...workspace, workItems: {}, now });
const itemFile = join(folder, 'letter-item.txt');
if (existsSync(itemFile)) {
  const itemId = readFileSync(itemFile, 'utf8');
  timed('letter wasm', 'appeal_letter_pdf', { remits, analysis: overview.handle, itemId, ...workspace, now });
}
