// Remittances and claims in the shapes payers and practices send them, through
// the WebAssembly build: the same cases as the native engine test
// (fixtures/remit_shapes/cases.json), with the same answers.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import { loadEngine, type AnalysisOptions } from '../../src/engine/facade';
import { differences, segmentsText } from './case_answers';

const engine = await loadEngine();

interface ShapeFile {
  kind: '835' | '837' | 'ack' | 'csv';
  name: string;
  segments?: string[];
  rows?: string[][];
}

interface Shapes {
  analysis: { name: string; files: ShapeFile[]; options: AnalysisOptions; expect: unknown }[];
  deposits: { name: string; remit: string[]; bank: string[]; expect: unknown }[];
}

const shapes = JSON.parse(
  readFileSync(fileURLToPath(new URL('../fixtures/remit_shapes/cases.json', import.meta.url)), 'utf8'),
) as Shapes;

afterEach(() => engine.clearStore());

describe('remittances and claims as payers and practices send them, through the engine', () => {
  it.each(shapes.analysis.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    // Each kind of file numbered from 1 in the case's order, as the native test numbers them.
    const counts = { '835': 0, '837': 0, ack: 0, csv: 0 };
    const remits: number[] = [];
    const submissions: number[] = [];
    const acks: number[] = [];
    for (const file of c.files) {
      const n = ++counts[file.kind];
      if (file.kind === 'csv') {
        const rows = file.rows!;
        submissions.push(engine.adoptCsv(rows, engine.autoMapColumns(rows[0]!), file.name, `csv${n}`).handle);
      } else if (file.kind === '835') {
        remits.push(engine.adoptFile('835', segmentsText(file.segments!), file.name, `r${n}`).handle);
      } else if (file.kind === '837') {
        submissions.push(engine.adoptFile('837', segmentsText(file.segments!), file.name, `s${n}`).handle);
      } else {
        acks.push(engine.adoptFile('ack', segmentsText(file.segments!), file.name, `a${n}`).handle);
      }
    }
    const analysis = engine.analyze({ remits, submissions, acks }, c.options);
    expect(differences(analysis, c.expect, c.name)).toEqual([]);
  });

  it.each(shapes.deposits.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    const remit = engine.adoptFile('835', segmentsText(c.remit), 'remit.835', 'r1');
    const deposits = engine.readBankFile(c.bank.map((line) => `${line}\n`).join(''), 'bank.csv').deposits;
    // The engine's own answer, which names deposits by position as the case does.
    const match = engine.core.json('match_deposits', { remits: [remit.handle], deposits });
    expect(differences(match, c.expect, c.name)).toEqual([]);
  });
});
