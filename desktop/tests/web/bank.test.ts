// Bank statements and deposit matching through the WebAssembly build.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { loadEngine } from '../../src/engine/facade';

const engine = await loadEngine();

describe('bank statements through the engine', () => {
  it('reads a BAI2 credit with its group date, reference and text', () => {
    const text = '01,BANK,CUST,260106,0800,1/\n02,CUST,BANK,1,260105,,USD,2/\n16,165,150000,Z,BR1,CR9,ACH CREDIT/\n99,1,1/\n';
    expect(engine.parseBankFile(text, 'stmt.txt')).toEqual([
      {
        id: 'bai2:0',
        source: 'BAI2',
        fileName: 'stmt.txt',
        date: '2026-01-05',
        amount: 150000,
        trace: 'CR9',
        description: 'ACH CREDIT',
      },
    ]);
  });

  it('reads a bank CSV and skips debits', () => {
    const text = 'Date,Description,Amount\n01/05/26,EFT TRACE 123456789012,"$1,234.56"\n01/06/26,FEE,-50.00\n';
    const deposits = engine.parseBankFile(text, 'bank.csv');
    expect(deposits.map((d) => [d.id, d.source, d.date, d.amount, d.trace])).toEqual([
      ['bcsv:0', 'CSV', '2026-01-05', 123456, '123456789012'],
    ]);
    expect(engine.normalizeBankDate('1/5/2026')).toBe('2026-01-05');
    expect(engine.normalizeRef('eft-12 ab')).toBe('EFT12AB');
    expect(engine.extractTrace('TRN*1*1234567890*1512345678')).toBe('1234567890');
  });

  it('takes each column from the cell its strongest word names and says what it left out', () => {
    const text =
      'Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n' +
      'CREDIT,11/28/2026,HCCLAIMPMT BLUE PLAN TRN*1*883001234*1512345678,1552.32,ACH_CREDIT,9104.10,\n' +
      'CREDIT,29.11.2026,HCCLAIMPMT OTHER,"1,552.32 CR",ACH_CREDIT,9104.10,\n' +
      'DEBIT,11/30/2026,RENT,-800.00,ACH_DEBIT,8304.10,\n' +
      'CREDIT,2026/12/01,DEPOSIT,20.00,ACH_CREDIT,8324.10,\n';
    const read = engine.readBankFile(text, 'chase.csv');
    expect(read.deposits.map((d) => [d.id, d.date, d.amount, d.trace, d.description])).toEqual([
      ['bcsv:0', '2026-11-28', 155232, '883001234', 'HCCLAIMPMT BLUE PLAN TRN*1*883001234*1512345678'],
      ['bcsv:3', '', 2000, '', 'DEPOSIT'],
    ]);
    expect(read).toMatchObject({
      skipped: { count: 1, rows: [{ row: 3, reason: 'has an amount that cannot be read ("1,552.32 CR")' }] },
      notCredits: 1,
      undated: { count: 1, rows: [{ row: 5, reason: 'has a date that cannot be read ("2026/12/01")' }] },
      problem: null,
    });
    expect(engine.parseBankFile(text, 'chase.csv')).toEqual(read.deposits);
    expect(engine.readBankFile('11/28/2026,ACH CREDIT,5.00\n11/29/2026,ACH CREDIT,6.00\n', 'wf.csv').problem).toBe('noHeaderRow');
    expect(engine.readBankFile('Date,Memo\n2026-01-02,x\n', 'memo.csv').problem).toBe('noAmountColumn');
    const bai2 = engine.readBankFile('02,CUST,BANK,1,260105/\n16,165,15CR,Z,,,/\n16,475,100,Z,,,/\n16,165,100,Z,,T1,/\n', 's.bai2');
    expect(bai2.deposits).toHaveLength(1);
    expect(bai2).toMatchObject({ skipped: { count: 1, rows: [{ row: 2 }] }, notCredits: 1, undated: { count: 0 } });
  });
});

describe('deposit matching through the engine', () => {
  it('keeps deposits of different statements apart by record', () => {
    const text = readFileSync(fileURLToPath(new URL('../fixtures/two_clients.835', import.meta.url)), 'utf8');
    const file = engine.adoptFile('835', text, 'two_clients.835', 'r1');
    // Both payments carry trace numbers that no deposit names: amount and date decide.
    const first = engine.parseBankFile('Date,Amount\n2026-01-06,100.00\n', 'a.csv');
    const second = engine.parseBankFile('Date,Amount\n2026-01-07,200.00\n', 'b.csv');
    expect(first[0]!.id).toBe(second[0]!.id);
    const deposits = [...first, ...second];
    const result = engine.matchDeposits([file.handle], deposits);
    expect(result.matches['r1:t0']).toMatchObject({ status: 'matched_amount_date', confidence: 'low', diffCents: 0 });
    expect(result.matches['r1:t0']!.deposit).toBe(deposits[0]);
    expect(result.matches['r1:t1']!.deposit).toBe(deposits[1]);
    expect(result.unmatchedDeposits).toEqual([]);
    expect(result.deposits).toEqual(deposits);

    const twice = engine.matchDeposits([file.handle], [...first, ...first]);
    expect(twice.duplicateDepositsCount).toBe(1);
    expect(twice.matches['r1:t0']!.status).toBe('multiple_candidates');
    expect(twice.matches['r1:t0']!.candidates).toHaveLength(2);
    expect(twice.matches['r1:t1']).toMatchObject({ status: 'missing_deposit', diffCents: -20000 });
  });
});
