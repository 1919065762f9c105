// The intake entry through the WebAssembly build: one call parses a batch and
// keeps its X12 files in the engine, answering handles and summaries; what the
// page then asks of those handles (isolation, the kept analysis, raw text).
import { describe, expect, it } from 'vitest';
import { loadEngine, type FileSummary, type IntakeEntry, type ParseInputFile } from '../../src/engine/facade';

const engine = await loadEngine();
const encoder = new TextEncoder();
const input = (name: string, text: string): ParseInputFile => ({ name, buffer: encoder.encode(text) });
const demo = engine.buildDemoFiles('2024-06-15').files.map((f) => input(f.name, f.text));
const k999 = 'ST*999*1~AK1*HC*1~AK2*837*1~IK5*R~AK9*R*1*1*0~SE*6*1~';
const summaries = (entries: IntakeEntry[]) =>
  entries.flatMap((e) => (e.type === '835' || e.type === '837' || e.type === 'ack' ? [e.file] : []));

describe('intakeFiles', () => {
  it('keeps the X12 files and answers their summaries, CSV rows and errors', () => {
    const reports: [number, number][] = [];
    const { entries, ms } = engine.intakeFiles(
      [...demo, input('ack.999', k999), input('pm.csv', 'PCN,DOS\nA1,2024-03-01\n'), input('notes.txt', 'hello')],
      (done, total) => reports.push([done, total]),
    );
    expect(Number.isInteger(ms)).toBe(true);
    expect(entries.map((e) => e.type)).toEqual(['837', '835', '835', '835', 'ack', 'csv', 'error']);
    // No row names a procedure code: the first row stands as the header, and the entry says so.
    expect(entries[5]).toEqual({ type: 'csv', name: 'pm.csv', rows: [['PCN', 'DOS'], ['A1', '2024-03-01']], lines: [1, 2], headerFound: false, notText: { count: 0, rows: [] } });
    expect(entries[6]).toEqual({
      type: 'error',
      name: 'notes.txt',
      message: 'Not recognized as an 835, 837, 277CA, 999 or CSV file.',
    });
    expect(reports.at(-1)).toEqual([7, 7]);

    const files = summaries(entries);
    // The summary's keys, in the engine's order, are the TypeScript record's.
    const keys = {
      handle: 0, id: 0, name: 0, kind: 0, size: 0, payments: 0, claims: 0, lines: 0, amount: 0, issueCount: 0,
      issues: 0, payees: 0,
    } satisfies Record<keyof FileSummary, 0>;
    for (const file of files) expect(Object.keys(file)).toEqual(Object.keys(keys));
    expect(files.map((f) => f.kind)).toEqual(['837P', '835', '835', '835', '999']);
    expect(new Set(files.map((f) => f.handle)).size).toBe(5);

    // The same files parsed as records agree with the summaries.
    const parsed = engine.parseFiles(demo);
    const remit = parsed[1]!;
    if (remit.type !== '835') throw new Error('expected an 835');
    const summary = files[1]!;
    expect(summary).toMatchObject({
      name: remit.file.name,
      size: remit.file.size,
      payments: remit.file.payments.length,
      claims: remit.file.payments.reduce((n, p) => n + p.claims.length, 0),
      amount: remit.file.payments.reduce((n, p) => n + p.amount, 0),
      payees: [{ key: remit.file.payments[0]!.payee.tin, name: remit.file.payments[0]!.payee.name }],
    });
    // One file-id counter for both entries of this engine.
    expect(Number(remit.file.id.slice(1))).toBeGreaterThan(Number(files[4]!.id.slice(1)));

    // The page's next calls read the kept files by handle.
    const remits = files.filter((f) => f.kind === '835').map((f) => f.handle);
    const isolated = engine.filterByTin(remits, [files[0]!.handle], '');
    const overview = engine.analyzeKeep(
      { remits: isolated.remits.map((r) => r.handle), submissions: isolated.subs.map((s) => s.handle), acks: [files[4]!.handle] },
      { today: '2024-06-15' },
    );
    expect(overview.summary.files).toBe(3);
    expect(overview.summary.payments).toBe(files.slice(1, 4).reduce((n, f) => n + f.payments, 0));
    expect(engine.rawSegmentText(remits[0]!)).toMatch(/^ISA\*/);

    engine.releaseFiles([...remits, 999_999]);
    expect(() => engine.rawSegmentText(remits[0]!)).toThrowError(/no remittance file is held/);
  });

  it('answers the cap and a refused archive as error entries', () => {
    const many = Array.from({ length: 203 }, (_, i) => input(`f${i}.999`, k999));
    const { entries } = engine.intakeFiles([input('broken.zip', 'PK not a zip'), ...many]);
    expect(entries[0]).toMatchObject({ type: 'error', name: 'broken.zip', message: expect.stringMatching(/^Could not open zip: /) });
    expect(entries).toHaveLength(202);
    expect(entries.at(-1)).toEqual({ type: 'error', name: '3 more files', message: 'Only the first 200 files were read.' });
    engine.releaseFiles(summaries(entries).map((f) => f.handle));
  });

  it('is warmed without a trace: no handle, file id or token taken', () => {
    const one = [demo[1]!];
    const before = summaries(engine.intakeFiles(one).entries)[0]!;
    engine.resetRedactor(true);
    expect(engine.redactor.token('pcn', 'A1')).toBe('PCN-1');
    engine.warmUp(2);
    const after = summaries(engine.intakeFiles(one).entries)[0]!;
    expect(after.handle).toBe(before.handle + 1);
    expect(Number(after.id.slice(1))).toBe(Number(before.id.slice(1)) + 1);
    // The page's redactor numbers on from where it was.
    expect(engine.redactor.token('pcn', 'B2')).toBe('PCN-2');
    engine.resetRedactor(false);
    engine.releaseFiles([before.handle, after.handle]);
  });
});

describe('intakeCsv', () => {
  it('keeps a mapped CSV file and names the rows it left out, as the native build does', () => {
    const rows = [
      ['DOS', 'CPT', 'Charge'],
      ['29.11.2026', '99213', '10'],
      ['2026-11-29', '99213', 'abc'],
      ['2026-11-29', '', '10'],
      ['2026-11-29', '99214', '$95.00'],
      ['', '99215', '10'],
    ];
    const { file, skips } = engine.intakeCsv(rows, { dos: 0, cpt: 1, charge: 2 }, 'pm_mixed.csv');
    expect(file).toMatchObject({ name: 'pm_mixed.csv', kind: 'CSV', claims: 1, lines: 1, amount: 9500 });
    expect(skips).toEqual({
      count: 4,
      rows: [
        { row: 2, reason: 'has a date of service that cannot be read ("29.11.2026")' },
        { row: 3, reason: 'has a charge that is not a number ("abc")' },
        { row: 4, reason: 'has no CPT' },
      ],
    });
    // Nothing left out: an empty record.
    const clean = engine.intakeCsv(rows.slice(0, 1).concat([rows[4]!]), { dos: 0, cpt: 1, charge: 2 }, 'pm_good.csv');
    expect(clean.skips).toEqual({ count: 0, rows: [] });
    engine.releaseFiles([file.handle, clean.file.handle]);
  });
});
