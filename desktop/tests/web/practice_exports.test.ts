// Practice exports as practice-management and billing systems write them,
// through the WebAssembly build as the page takes them in: the intake call,
// the proposed mapping, the conversion with the rows' lines. Each file gives
// what fixtures/pm_csv/shapes.json says, as in the native build.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { loadEngine, type LeftOutRows, type SubmittedClaim } from '../../src/engine/facade';

const engine = await loadEngine();
const dir = new URL('../fixtures/pm_csv/', import.meta.url);
const bytes = (name: string) => new Uint8Array(readFileSync(fileURLToPath(new URL(name, dir))));

interface Shape {
  file: string;
  shows: string;
  headerFound: boolean;
  headerLine: number;
  mapping: Record<string, number>;
  claims: string[];
  skipped: number;
  named: string[];
  issues: string[];
  notText?: string[];
  leftOut?: LeftOutRows;
}
const shapes = JSON.parse(readFileSync(fileURLToPath(new URL('shapes.json', dir)), 'utf8')) as Shape[];

/** A claim as the native test writes it: number, patient, date, charge, then each line's code, modifiers, date and charge. */
const describeClaim = (c: SubmittedClaim) =>
  `${c.pcn} ${c.patient.last}, ${c.patient.first} ${c.serviceDate} ${c.charge}:` +
  c.lines.map((l, i) => `${i ? ',' : ''} ${[l.procedure, ...l.modifiers].join('-')} ${l.serviceDate} ${l.charge}`).join('');

describe('practice exports', () => {
  it.each(shapes.map((s) => [s.file, s] as const))('%s reads as the file means it', (file, shape) => {
    const { entries } = engine.intakeFiles([{ name: file, buffer: bytes(file) }]);
    const entry = entries[0]!;
    if (entry.type !== 'csv') throw new Error(`${file} gave a ${entry.type} entry`);
    expect(entry.lines).toHaveLength(entry.rows.length);
    const mapping = engine.autoMapColumns(entry.rows[0]!);
    const converted = engine.csvToSubmissionFile(entry.rows, mapping, file, 'csv1', entry.lines);
    const { file: kept, skips, leftOut } = engine.intakeCsv(entry.rows, mapping, file, entry.lines);
    engine.releaseFiles([kept.handle]);
    expect({
      headerFound: entry.headerFound,
      headerLine: entry.lines[0],
      mapping,
      claims: converted.claims.map(describeClaim),
      skipped: skips.count,
      named: skips.rows.map((r) => `row ${r.row} ${r.reason}`),
      issues: converted.issues.map((i) => `${i.code} ${i.message}`),
      ...(entry.notText.count > 0 ? { notText: entry.notText.rows.map((r) => `row ${r.row} ${r.reason}`) } : {}),
      ...(leftOut.count > 0 ? { leftOut } : {}),
    }).toEqual({ ...shape, file: undefined, shows: undefined });
    expect(kept).toMatchObject({ claims: converted.claims.length, amount: converted.claims.reduce((n, c) => n + c.charge, 0) });
  });
});
