// Bank statements and deposit matching through the WebAssembly build.
import { describe, expect, it } from 'vitest';
import { loadEngine } from '../../src/engine';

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
});
