// Counts the tests about the real-world sample corpus that one test group
// skipped because the corpus is not there, and writes the line that closes
// `make test` for that group. A test about the corpus has "corpus" in its
// name: the engine's CTest names (RemitCorpus.*, fuzz-replay-corpus-*,
// exports-open-check-corpus) and the page's suites ("… sample corpus …").
// The corpus is QV_CORPUS_DIR, else ../shared/corpus beside the checkout, as
// the tests themselves find it.
//   node scripts/corpus-skips.mjs <CTest output | Vitest JSON report> <note file>
import { existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const [report, note] = process.argv.slice(2);
const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const shown = process.env.QV_CORPUS_DIR || '../shared/corpus';
const folder = process.env.QV_CORPUS_DIR || join(root, '../shared/corpus');

rmSync(note, { force: true });
if (!existsSync(folder) && existsSync(report)) {
  let skipped = 0;
  if (report.endsWith('.json')) {
    const skippedStates = new Set(['skipped', 'pending', 'todo', 'disabled']);
    for (const file of JSON.parse(readFileSync(report, 'utf8')).testResults ?? [])
      for (const test of file.assertionResults ?? [])
        if (skippedStates.has(test.status) && /sample corpus/i.test(test.fullName)) skipped += 1;
  } else {
    // CTest lists each test that did not run: "  310 - fuzz-replay-corpus-bank_fuzz (Skipped)".
    for (const line of readFileSync(report, 'utf8').split('\n')) {
      const listed = /^\s*\d+ - (\S+) \(Skipped\)$/.exec(line);
      if (listed && /corpus/i.test(listed[1])) skipped += 1;
    }
  }
  if (skipped > 0) {
    const tests = skipped === 1 ? '1 test' : `${skipped} tests`;
    writeFileSync(note, `sample corpus not found at ${shown}: ${tests} skipped; set QV_CORPUS_DIR\n`);
  }
}
