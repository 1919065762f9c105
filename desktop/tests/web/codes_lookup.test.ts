// The code reference through the WebAssembly build: the same answers as the native
// engine tests, and the tables the views render from.
import { describe, expect, it } from 'vitest';
import { loadEngine } from '../../src/engine/facade';

const engine = await loadEngine();

describe('code lookups through the engine', () => {
  it('finds a CARC by upper-casing the code and omits absent fields', () => {
    expect(engine.lookupCarc('45')).toEqual({
      code: '45',
      title: 'Charge exceeds the fee schedule, maximum allowable, or contracted amount',
      category: 'contractual',
      groups: ['CO', 'PI'],
      action:
        'Normally a contractual write-off — but audit it: compare the allowed amount to your contract or to ' +
        "this payer's usual allowed for the same CPT. A zero-pay CO-45 on the whole line is almost always worth a call.",
    });
    expect(engine.lookupCarc('b13')).toMatchObject({ code: 'B13', category: 'info', groups: ['OA', 'CO'] });
    expect(engine.lookupCarc('6')).not.toHaveProperty('action');
    expect(engine.lookupCarc('29')?.coreScenario).toBe('S4');
  });

  it.each(['999', '306', 'B2', '', ' 45', '45 ', '4 5'])('finds no CARC for %j', (code) => {
    expect(engine.lookupCarc(code)).toBeUndefined();
  });

  it('finds table and generated RARCs, with the alert mark only on notices', () => {
    expect(engine.lookupRarc('ma130')).toEqual({
      code: 'MA130',
      text: 'Claim is unprocessable due to incomplete/invalid information; no appeal rights — submit a new, corrected claim.',
    });
    expect(engine.lookupRarc('N885')).toEqual({
      code: 'N885',
      text: 'Payer clinical policy, modifier, telehealth, or specialty reimbursement remark — verify payer manual.',
    });
    expect(engine.lookupRarc('n17')).not.toHaveProperty('alert');
    expect(engine.lookupRarc('MA01')?.alert).toBe(true);
  });

  it.each(['N886', 'M4', 'MA03', ' N1', 'N1 ', ''])('finds no RARC for %j', (code) => {
    expect(engine.lookupRarc(code)).toBeUndefined();
  });

  it('gives a CARC its own advice, else its category advice', () => {
    expect(engine.carcAdvice(engine.lookupCarc('45')!)).toMatch(/^Normally a contractual write-off/);
    expect(engine.carcAdvice(engine.lookupCarc('24')!)).toBe(
      "Usually a contractual write-off. Compare the allowed amount to your contract or to this payer's historical allowed before writing it off.",
    );
  });
});

describe('code tables for the views', () => {
  const tables = engine.codeTables();

  it('is fetched once', () => {
    expect(engine.codeTables()).toBe(tables);
  });

  it('holds the full CARC table and RARC list in order', () => {
    expect(tables.carcTable).toHaveLength(369);
    expect(tables.carcTable[0]!.code).toBe('1');
    expect(tables.carcTable.at(-1)!.code).toBe('P32');
    expect(tables.rarcList).toHaveLength(1112);
    expect(tables.rarcList[0]!.code).toBe('M1');
    expect(tables.rarcList.at(-1)!.code).toBe('N885');
    expect(tables.rarcList.filter((r) => r.alert)).toHaveLength(103);
  });

  it('agrees with the lookups for every code', () => {
    for (const entry of tables.carcTable) expect(engine.lookupCarc(entry.code.toLowerCase())).toEqual(entry);
    for (const entry of tables.rarcList) expect(engine.lookupRarc(entry.code)).toEqual(entry);
  });

  it('keeps the labels in their order and by exact key', () => {
    expect(Object.values(tables.carcCategoryLabels)).toEqual([
      'Bill patient',
      'Contractual — audit for underpayment',
      'Fix & rebill',
      'Appealable',
      'Other payer / COB',
      'Eligibility',
      'Informational',
    ]);
    expect(Object.keys(tables.carcCategoryAdvice)).toEqual(Object.keys(tables.carcCategoryLabels));
    expect(Object.values(tables.coreScenarios).map((s) => s.label)).toEqual([
      'CORE Scenario 1: Additional Info',
      'CORE Scenario 2: Eligibility / Coverage',
      'CORE Scenario 3: Prior Auth / Referral',
      'CORE Scenario 4: Billed / Bundled Service',
    ]);
    expect(tables.casGroupLabels.PR).toBe('Patient Responsibility — may bill the patient');
    expect(tables.casGroupLabels.pr).toBeUndefined();
    expect(tables.plbReasonNames.L6).toBe('Interest owed');
    expect(tables.plbReasonNames.H1).toBeUndefined();
    expect(tables.claimStatusShortNames['19']).toBe('Primary, fwd');
    expect(tables.claimStatusShortNames['5']).toBeUndefined();
    expect(tables.claimStatusNames['4']).toBe('Denied');
  });
});
