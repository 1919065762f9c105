// The trends view's rows: the live months as the engine sums them (through the
// WebAssembly build), merged over saved snapshots, the snapshot saved and the
// bar widths.
import { describe, expect, it } from 'vitest';
import { loadEngine, type TrendMonth } from '../../src/engine/facade';
import type { MonthlySnapshot } from '../../src/app/workspaces';
import { barWidths, mergeTrendRows, snapshotRow, snapshotToSave } from '../../src/views/trends/trend_rows';

const engine = await loadEngine();

/** A payment of one claim (its segments), dated as given ("" leaves the date out). */
function payment(control: string, paid: string, bpr16: string, claim: string[], production = ''): string[] {
  return [
    `ST*835*${control}`,
    `BPR*I*${paid}*C*CHK************${bpr16}`,
    `TRN*1*T${control}*1512345678`,
    ...(production ? [`DTM*405*${production}`] : []),
    'N1*PR*ACME HEALTH',
    'N1*PE*CLINIC*XX*1999999984',
    'LX*1',
    ...claim,
    `SE*0*${control}`,
  ];
}

function interchange(payments: string[][]): string {
  const body = payments.flatMap((segments) => segments.map((s) => (s.startsWith('SE*0*') ? `SE*${segments.length}*${s.slice(5)}` : s)));
  return [
    'ISA*00*          *00*          *ZZ*PAYER          *ZZ*CLINIC         *260115*1200*^*00501*000000001*0*T*:',
    'GS*HP*PAYER*CLINIC*20260115*1200*1*X*005010X221A1',
    ...body,
    `GE*${payments.length}*1`,
    'IEA*1*000000001',
  ].join('~\n') + '~\n';
}

const month = (m: Partial<TrendMonth> & { month: string }): TrendMonth => ({
  deposits: 0,
  plb: 0,
  claims: 0,
  denialRate: 0,
  avgDaysToPay: null,
  recoverable: 0,
  confirmed: 0,
  recovered: 0,
  ...m,
});

describe('the live months', () => {
  it('sum each payment into its payment month, else its production month, else today', () => {
    engine.clearStore();
    const text = interchange([
      payment('0001', '100.00', '20260110', ['CLP*A1*1*100.00*100.00**12*I1', 'DTM*232*20251231']),
      payment('0002', '40.00', '20260120', ['CLP*A2*1*40.00*40.00**12*I2', 'DTM*232*20250101']),
      payment('0003', '0.00', '20260205', ['CLP*A3*4*60.00*0.00**12*I3', 'SVC*HC:99213*60.00*0.00', 'DTM*472*20260101', 'CAS*CO*50*60.00']),
      payment('0004', '7.00', '', ['CLP*A4*1*7.00*7.00**12*I4'], '20260302'),
      payment('0005', '9.00', '', ['CLP*A5*1*9.00*9.00**12*I5']),
    ]);
    const { handle } = engine.adoptFile('835', text, 'era.835', 'r1');
    const analysis = engine.analyzeKeep({ remits: [handle] }, { today: '2026-04-20' });
    engine.setWorkItems({});
    const months = engine.trendMonths(analysis.handle, '2026-04-20');
    expect(months.map((m) => m.month)).toEqual(['2026-01', '2026-02', '2026-03', '2026-04']);
    // 10 days; the second claim was paid 384 days after its service and does not count.
    expect(months[0]).toEqual(month({ month: '2026-01', deposits: 14000, claims: 2, avgDaysToPay: 10 }));
    expect(months[1]).toMatchObject({ month: '2026-02', claims: 1, denialRate: 100, avgDaysToPay: 35 });
    expect(months[1]!.recoverable).toBeGreaterThan(0);
    expect(months[2]).toMatchObject({ month: '2026-03', deposits: 700, avgDaysToPay: null });
    expect(months[3]).toMatchObject({ month: '2026-04', deposits: 900 });
  });
});

const snapshot = (m: Partial<MonthlySnapshot> & { month: string }): MonthlySnapshot => ({
  savedAt: '2026-01-31T12:00:00.000Z',
  claims: 10,
  deniedLines: 1,
  totalLines: 8,
  depositsCents: 5000,
  plbCents: 100,
  recoverableCents: 900,
  recoveredCents: 300,
  avgDaysToPay: 21,
  ...m,
});

describe('the merged rows', () => {
  it('turn a snapshot into a row with nothing confirmed', () => {
    expect(snapshotRow(snapshot({ month: '2025-12' }))).toEqual(
      month({ month: '2025-12', deposits: 5000, plb: 100, claims: 10, denialRate: 12.5, avgDaysToPay: 21, recoverable: 900, recovered: 300 }),
    );
    expect(snapshotRow(snapshot({ month: '2025-12', totalLines: 0 })).denialRate).toBe(0);
  });

  it.each([
    ['no snapshots', [], ['2026-02'], ['2026-02:live']],
    ['a snapshot of another month', ['2025-11'], ['2026-02'], ['2025-11:saved', '2026-02:live']],
    ['a snapshot of a live month', ['2026-02', '2025-12'], ['2026-02'], ['2025-12:saved', '2026-02:live']],
    ['a snapshot after every live month', ['2026-05'], ['2026-01', '2026-02'], ['2026-01:live', '2026-02:live', '2026-05:saved']],
  ])('with %s', (_, saved, live, expected) => {
    const rows = mergeTrendRows(
      saved.map((m) => snapshot({ month: m })),
      live.map((m) => month({ month: m, claims: -1 })),
    );
    expect(rows.map((r) => `${r.month}:${r.claims === -1 ? 'live' : 'saved'}`)).toEqual(expected);
  });
});

describe('the saved snapshot', () => {
  const summary = { claims: 54, byClass: { denial: 4, partial_denial: 2 } as Record<string, number>, serviceLines: 60, deposits: 400000, plb: 7000 };
  const totals = { suspectedCents: 90000, recoveredCents: 1500 };

  it('is the whole analysis under the latest live month', () => {
    const live = [month({ month: '2026-01', avgDaysToPay: 12 }), month({ month: '2026-02', avgDaysToPay: 30 })];
    expect(snapshotToSave(live, summary as never, totals, '2026-03-01T10:00:00.000Z')).toEqual({
      month: '2026-02',
      savedAt: '2026-03-01T10:00:00.000Z',
      claims: 54,
      deniedLines: 6,
      totalLines: 60,
      depositsCents: 400000,
      plbCents: 7000,
      recoverableCents: 90000,
      recoveredCents: 1500,
      avgDaysToPay: 30,
    });
  });

  it('is none without a live month', () => expect(snapshotToSave([], summary as never, totals, 'now')).toBeNull());
});

describe('the bars', () => {
  it.each([
    ['the largest deposits', month({ month: 'a', deposits: 1000, recoverable: 250 }), { deposits: 100, recoverable: 25 }],
    ['a month of nothing', month({ month: 'b' }), { deposits: 2, recoverable: 1 }],
    ['a negative deposit', month({ month: 'c', deposits: -500, recoverable: 4 }), { deposits: 2, recoverable: 1 }],
  ])('scale %s', (_, row, widths) => {
    const rows = [month({ month: 'a', deposits: 1000, recoverable: 250 }), month({ month: 'b' }), month({ month: 'c', deposits: -500, recoverable: 4 })];
    expect(barWidths(rows)(row)).toEqual(widths);
  });

  it('take a scale of at least 1', () => expect(barWidths([month({ month: 'z' })])(month({ month: 'z' }))).toEqual({ deposits: 2, recoverable: 1 }));
});
