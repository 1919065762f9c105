// Fee-schedule import, Medicare prices and the analysis tables through the
// WebAssembly build: the same answers as the native engine tests.
import { describe, expect, it } from 'vitest';
import { loadEngine } from '../../src/engine/facade';

const engine = await loadEngine();

describe('pricing through the engine', () => {
  it('prices Medicare codes under the settings', () => {
    const manhattan = engine.analysisTables().mpfsLocalities.find((l) => l.label === 'Manhattan, NY')!;
    expect(engine.mpfsPrice('99213')).toBe(9118);
    expect(engine.mpfsPrice('99213', { nonFacility: false })).toBe(6680);
    expect(engine.mpfsPrice('99213', { qpp: true })).toBe(9164);
    expect(engine.mpfsPrice('97110')).toBe(3006);
    expect(engine.mpfsPrice('99213', { ...manhattan })).toBe(10432);
    expect(engine.mpfsPrice('99999')).toBeNull();
  });

  it('reads contract rates from a fee-schedule CSV', () => {
    expect(engine.parseFeeScheduleCsv('Payer,CPT,Mod,Allowed,Notes\nBlue,99214,,$120.50,2026 contract\n,99213,25,80,\n')).toEqual({
      rows: [
        { id: 'fs-0-99214', payerPattern: 'Blue', procedure: '99214', allowedCents: 12050, note: '2026 contract' },
        { id: 'fs-1-99213', payerPattern: '*', procedure: '99213', modifier: '25', allowedCents: 8000 },
      ],
      columnsFound: true,
      columns: { procedure: 'CPT', allowed: 'Allowed', payer: 'Payer', modifier: 'Mod', note: 'Notes', modifiers: ['Mod'] },
      skipped: { count: 0, rows: [] },
      repeated: { count: 0, rows: [] },
      payerLines: { count: 0, rows: [] },
      everyPayer: false,
      notText: { count: 0, rows: [] },
      leftOut: { count: 0, rows: [], kinds: {}, otherTypes: [] },
    });
    expect(engine.parseFeeScheduleCsv('Name,Notes\nA,B\n')).toEqual({
      rows: [],
      columnsFound: false,
      columns: { procedure: '', allowed: '', payer: '', modifier: '', note: 'Notes', modifiers: [] },
      skipped: { count: 0, rows: [] },
      repeated: { count: 0, rows: [] },
      payerLines: { count: 0, rows: [] },
      everyPayer: false,
      notText: { count: 0, rows: [] },
      leftOut: { count: 0, rows: [], kinds: {}, otherTypes: [] },
    });
  });

  it.each([
    ['CPT,Description,Billed Amount,Allowed Amount\n90834,PSYCHOTHERAPY 45 MIN,$250.00,$110.00\n', 11000],
    ['Procedure Description,CPT,Allowed\nPSYCHOTHERAPY 45 MIN,90834,110\n', 11000],
  ])('takes the allowed amount and the code where other cells could be read as them: %s', (text, cents) => {
    const read = engine.parseFeeScheduleCsv(text);
    expect(read.rows.map((r) => [r.procedure, r.allowedCents, r.note])).toEqual([['90834', cents, 'PSYCHOTHERAPY 45 MIN']]);
  });

  it('names the rows it skipped and why', () => {
    const read = engine.parseFeeScheduleCsv('CPT,Allowed\n90834,-110\n99214,abc\n99213,95.00\n90791,(50.00)\n,5\n');
    expect(read.rows.map((r) => r.id)).toEqual(['fs-2-99213']);
    expect(read.skipped).toEqual({
      count: 4,
      rows: [
        { row: 2, reason: 'has an amount not above 0 ("-110")' },
        { row: 3, reason: 'has an amount that cannot be read ("abc")' },
        { row: 5, reason: 'has an amount that cannot be read ("(50.00)")' },
      ],
    });
  });

  it('refuses ill-typed settings with an ArgumentError', () => {
    expect(() => engine.mpfsPrice('99213', { qpp: 'yes' as unknown as boolean })).toThrowError(
      expect.objectContaining({ name: 'ArgumentError', message: 'mpfs.qpp must be true or false' }),
    );
  });

  it('gives the label and pricing tables', () => {
    const tables = engine.analysisTables();
    expect(tables.lineClassLabels.map((l) => l.label)).toEqual([
      'Reversal', 'Forwarded / COB', 'Suspected downcode', 'CO-45 zero-pay', 'Denied', 'Partially denied',
      'Suspected underpayment', 'Paid', 'Predetermination',
    ]);
    expect(tables.itemTypeLabels.map((l) => l.value)).toEqual([
      'denial', 'partial_denial', 'underpayment', 'downcode', 'co45_zero', 'ghost_ar', 'front_end_reject', 'plb',
      'cob_followup',
    ]);
    expect(tables.evidenceTierLabels[1]).toEqual({ value: 'mpfs', label: 'Medicare MPFS CY 2026' });
    expect(tables.mpfsRvus).toHaveLength(29);
    expect(tables.mpfsLocalities).toHaveLength(21);
    expect(tables.mpfsConversionFactors).toEqual({ nonQpp: 33.4009, qpp: 33.5675 });
    expect(tables.defaultMpfsSettings).toEqual({
      enabled: false, qpp: false, localityLabel: 'National average (1.000 / 1.000 / 1.000)',
      workGpci: 1, peGpci: 1, mpGpci: 1, nonFacility: true,
    });
  });
});
