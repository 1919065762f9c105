// The views' pure parts as tables: money cells and plain dollars, the plural
// rule, the days-left badge's boundaries, the claim-status short names (the
// engine's table, matched as written), the dashboard's sentences and the
// reviewer's edits of a work item.
import { describe, expect, it } from 'vitest';
import { loadEngine } from '../../src/engine/facade';
import type { WorkItems } from '../../src/app/workspaces';
import { countOf, daysLeftView, dollarsText, formatMoneyCell, leftOutText, skippedRowsText } from '../../src/views/shared/format';
import { importedText } from '../../src/app/csv_mapping/csv_outcomes';
import { claimStatusTone, lineClassTone } from '../../src/views/shared/tones';
import { claimStatusShortName } from '../../src/views/shared/view_tables';
import {
  deadlineAlert,
  matchWarnings,
  patternLine,
  sharePercent,
  suspectedHint,
  tieOutLine,
  tieOutValue,
} from '../../src/views/dashboard/dashboard_text';
import { withAmount, withNote, withStatus } from '../../src/views/queue/work_item_edits';
import { claimLine, recodedNote } from '../../src/views/claims/claim_text';

describe('money cells', () => {
  it.each([
    [0, '$0.00'],
    [-1, '-$0.01'],
    [123456, '$1,234.56'],
    [-123456, '-$1,234.56'],
    [100_000_000, '$1,000,000.00'],
    [-0, '$0.00'],
    [null, '—'],
    [undefined, '—'],
  ])('%s cents show as %s', (cents, text) => {
    expect(formatMoneyCell(cents)).toBe(text);
  });

  it.each([
    [123456, '1234.56'],
    [-5, '-0.05'],
    [0, '0.00'],
    [1250, '12.50'],
  ])('%s cents in plain dollars read %s', (cents, text) => {
    expect(dollarsText(cents)).toBe(text);
  });
});

describe('counts and deadlines', () => {
  it.each([
    [0, '0 warnings'],
    [1, '1 warning'],
    [2, '2 warnings'],
  ])('%s counts as "%s"', (n, text) => {
    expect(countOf(n, 'warning')).toBe(text);
  });

  it.each([
    [{ count: 0, rows: [] }, ''],
    [{ count: 1, rows: [{ row: 2, reason: 'has no CPT' }] }, '1 row skipped: row 2 has no CPT.'],
    [
      {
        count: 5,
        rows: [
          { row: 2, reason: 'has no CPT' },
          { row: 4, reason: 'has an amount that cannot be read ("abc")' },
          { row: 7, reason: 'has no amount above 0 ("-110")' },
        ],
      },
      '5 rows skipped: row 2 has no CPT, row 4 has an amount that cannot be read ("abc"), row 7 has no amount above 0 ("-110"), and 2 more.',
    ],
  ])('skipped rows %j read "%s"', (skips, text) => {
    expect(skippedRowsText(skips)).toBe(text);
  });

  // Rows left out by design, by what they are, then the first rows.
  it.each([
    [{ count: 0, rows: [], kinds: {}, otherTypes: [] }, ''],
    [{ count: 1, rows: [7], kinds: { total: 1 }, otherTypes: [] }, '1 total (row 7)'],
    [
      { count: 189, rows: [6, 8, 9], kinds: { payment: 60, adjustment: 55, refund: 5, total: 69 }, otherTypes: [] },
      '120 payment, adjustment and refund rows and 69 totals (rows 6, 8, 9 …)',
    ],
    [
      { count: 6, rows: [2, 3, 4], kinds: { writeOff: 1, otherType: 2, reportLine: 1, reversal: 1, reversed: 1 }, otherTypes: ['Transfer'] },
      '3 write-off, "Transfer" and other rows, 1 report line and 1 charge reversal with the 1 charge it cancels (rows 2, 3, 4 …)',
    ],
  ])('rows left out %j read "%s"', (left, text) => {
    expect(leftOutText(left)).toBe(text);
  });

  it('tells a ledger import by its service lines, and what it could not read after what it left out by design', () => {
    const leftOut = { count: 3, rows: [3, 4, 5], kinds: { payment: 2, total: 1 }, otherTypes: [] };
    expect(importedText('ledger.csv', { rows: 5, claims: 1, lines: 2, skips: { count: 0, rows: [] }, leftOut })).toBe(
      'ledger.csv: imported 2 service lines as 1 claim; left out 2 payment rows and 1 total (rows 3, 4, 5).',
    );
    expect(
      importedText('ledger.csv', {
        rows: 6,
        claims: 1,
        lines: 2,
        skips: { count: 1, rows: [{ row: 7, reason: 'has an empty date of service' }] },
        leftOut,
      }),
    ).toBe('ledger.csv: imported 2 service lines as 1 claim; left out 2 payment rows and 1 total (rows 3, 4, 5). 1 row skipped: row 7 has an empty date of service.');
    expect(importedText('pm.csv', { rows: 4, claims: 3, skips: { count: 0, rows: [] } })).toBe('pm.csv: imported 4 rows as 3 claims.');
  });

  it.each([
    [null, '—', undefined],
    [-3, 'Expired 3d ago', 'neutral'],
    [0, '0d left', 'bad'],
    [14, '14d left', 'bad'],
    [15, '15d left', 'warn'],
    [30, '30d left', 'warn'],
    [31, '31d', undefined],
  ])('%s days left show "%s" in %s', (days, text, tone) => {
    expect(daysLeftView(days)).toEqual(tone ? { text, tone } : { text });
  });
});

describe('claim statuses', async () => {
  const engine = await loadEngine();
  const names = engine.codeTables().claimStatusShortNames;
  it.each([
    ['1', 'Primary', 'ok'],
    ['4', 'Denied', 'bad'],
    ['19', 'Primary, fwd', 'ok'],
    ['22', 'Reversal', 'neutral'],
    ['25', 'Predetermination', 'neutral'],
    ['5', '?', 'ok'],
    ['01', '?', 'ok'],
    ['toString', '?', 'ok'],
  ])('CLP02 %s is "%s" in the %s state', (code, name, tone) => {
    expect(claimStatusShortName(names, code)).toBe(name);
    expect(claimStatusTone(code)).toBe(tone);
  });

  it('gives paid lines the ok state, reversals and forwarding neutral, the rest warn', () => {
    expect([lineClassTone('paid'), lineClassTone('reversal'), lineClassTone('cob'), lineClassTone('denial')]).toEqual([
      'ok',
      'neutral',
      'neutral',
      'warn',
    ]);
  });
});

describe('dashboard sentences', () => {
  it('tie out, count warnings and duplicate remittances', () => {
    expect(tieOutValue(0)).toEqual({ text: 'Balanced ✓', tone: 'ok' });
    expect(tieOutValue(2)).toEqual({ text: '2 off', tone: 'bad' });
    expect(tieOutLine(3, 1, 0)).toBe('3 payments · 1 warning');
    expect(tieOutLine(3, 0, 0)).toBe('3 payments · 0 warnings');
    expect(tieOutLine(1, 2, 1)).toBe('1 payments · 2 warnings · 1 dup ERA');
  });

  it('name the amount past filing without grouping, else ask to verify', () => {
    expect(suspectedHint(7, 123456)).toBe('7 items · $1234.56 past filing');
    expect(suspectedHint(7, 0)).toBe('7 work items · verify before appeal');
  });

  it('raise the deadline alert in bad only with critical items', () => {
    expect(deadlineAlert({ count: 0, critical: 0, atRisk: 0 })).toBeNull();
    expect(deadlineAlert({ count: 1, critical: 0, atRisk: 14250 })).toEqual({
      text: '⚠ Appeal & timely-filing deadline alert: 1 open item due within 30 days · $142.50 at risk',
      tone: 'warn',
    });
    expect(deadlineAlert({ count: 3, critical: 2, atRisk: 123456 })).toEqual({
      text: '⚠ Appeal & timely-filing deadline alert: 3 open items due within 30 days (2 critical ≤14d) · $1,234.56 at risk',
      tone: 'bad',
    });
  });

  it('list the doubtful matches that occurred, in order', () => {
    expect(matchWarnings({ duplicateRemitPayments: 0, multipleCandidates: 0, lowConfidence: 0, mpfsSkippedNon2026: 4 })).toEqual([]);
    expect(matchWarnings({ duplicateRemitPayments: 1, multipleCandidates: 2, lowConfidence: 3, mpfsSkippedNon2026: 0 }).map((w) => w.tone)).toEqual([
      'warn',
      'warn',
      'brand',
    ]);
  });

  it('describe a pattern by its shared dimension', () => {
    expect(patternLine({ dimension: 'rendering_npi', dimensionValue: '1999999992', carcTitle: 'Level of care' })).toBe(
      'Shared Rendering NPI 1999999992 · Level of care',
    );
    expect(patternLine({ dimension: 'cpt', dimensionValue: '99214', carcTitle: 'Bundled' })).toBe('Shared CPT 99214 · Bundled');
    expect(patternLine({ dimension: 'payer_code', dimensionValue: '', carcTitle: 'Bundled' })).toBe('Bundled');
    expect([sharePercent(1, 4), sharePercent(3, 0)]).toEqual([25, 0]);
  });
});

describe("the reviewer's edits", () => {
  const now = '2026-03-01T10:00:00.000Z';
  const key = 'denial|ACME|A1|99213|2026-01-01';
  const confirmed: WorkItems = { [key]: { status: 'confirmed', confirmedCents: 500, recoveredCents: 300, updatedAt: 'then' } };

  it.each<[string, WorkItems, 'confirmedCents' | 'recoveredCents', number | null, WorkItems[string] | undefined]>([
    ['a first amount recovered marks the item recovered', {}, 'recoveredCents', 1235, { status: 'recovered', recoveredCents: 1235, updatedAt: now }],
    ['a first confirmed amount marks the item confirmed', {}, 'confirmedCents', 0, { status: 'confirmed', confirmedCents: 0, updatedAt: now }],
    ['an emptied field on an item without an entry creates none', {}, 'recoveredCents', null, undefined],
    ['an emptied field is removed and the status kept', confirmed, 'recoveredCents', null, { status: 'confirmed', confirmedCents: 500, updatedAt: now }],
    ['an amount keeps the status it finds', confirmed, 'recoveredCents', 900, { status: 'confirmed', confirmedCents: 500, recoveredCents: 900, updatedAt: now }],
  ])('%s', (_, items, field, cents, entry) => {
    const after = withAmount(items, key, field, cents, now);
    expect(after[key]).toEqual(entry);
    if (entry === undefined) expect(after).toBe(items);
  });

  it('keep the entry when the status or the note changes, and never change a map in place', () => {
    const noted = withNote(confirmed, key, '', now);
    expect(noted[key]).toEqual({ ...confirmed[key], note: '', updatedAt: now });
    expect(withNote({}, key, 'call payer', now)[key]).toEqual({ status: 'todo', note: 'call payer', updatedAt: now });
    const recovered = withStatus(noted, key, 'recovered', now);
    expect(recovered[key]).toEqual({ ...noted[key], status: 'recovered' });
    expect(confirmed[key]!.updatedAt).toBe('then');
  });
});

describe('claim detail sentences', () => {
  const analysed = (submittedProcedure: string) => ({ cls: 'paid' as const, reason: '', submittedProcedure });
  it.each([
    ['SVC06 and a differing 837 procedure: only the payer\'s original', { procedure: '99213', originalProcedure: '99214', analysis: analysed('99215') }, 'billed as 99214'],
    ['a differing 837 procedure', { procedure: '99213', originalProcedure: '', analysis: analysed('99215') }, '837 billed 99215'],
    ['SVC06 equal to the procedure, 837 the same', { procedure: '99213', originalProcedure: '99213', analysis: analysed('99213') }, null],
    ['neither', { procedure: '99213', originalProcedure: '' }, null],
  ])('%s', (_, line, note) => {
    expect(recodedNote(line)).toBe(note);
  });

  it('name the rendering NPI and the crossover payer only when the claim has them', () => {
    const claim = { patient: 'DOE, JANE', memberId: 'M1', payer: 'ACME', icn: 'I1', status: '1' };
    expect(claimLine(claim)).toBe('DOE, JANE · Member M1 · ACME · ICN I1 · CLP02 1');
    expect(claimLine({ ...claim, renderingNpi: '1999999992', crossoverPayer: 'SECOND PLAN' })).toBe(
      'DOE, JANE · Member M1 · ACME · ICN I1 · CLP02 1 · Rendering NPI 1999999992 · Crossover: SECOND PLAN',
    );
  });
});
