// The ingestion primitives through the WebAssembly build: the same answers as the
// native engine tests, so the two builds cannot drift.
import { describe, expect, it } from 'vitest';
import { loadEngine } from '../../src/engine/facade';

const engine = await loadEngine();

describe('money through the engine', () => {
  it.each([
    ['$1,234.56', 123456],
    [' 42 ', 4200],
    ['', 0],
    [null, 0],
    ['-0.00', 0],
    ['1.005', 101],
    ['-2.675', -268],
    [12.5, 1250],
  ] as const)('parseMoney(%j) = %d', (value, cents) => {
    expect(Object.is(engine.parseMoney(value), cents)).toBe(true);
  });

  it('raises a MoneyError with the value in quotes', () => {
    expect(() => engine.parseMoney('12 00')).toThrowError(
      expect.objectContaining({ name: 'MoneyError', message: 'Invalid monetary amount: "12 00"' }),
    );
  });

  it('formats cents', () => {
    expect(engine.formatCents(123456)).toBe('$1,234.56');
    expect(engine.formatCents(-5)).toBe('-$0.05');
    expect(engine.formatCents(-1999, { symbol: false })).toBe('-19.99');
    expect(engine.formatCents(0, { sign: true })).toBe('$0.00');
  });
});

describe('tokenizer through the engine', () => {
  it('detects delimiters without an ISA', () => {
    expect(engine.detectDelimiters('ST*835*0001~BPR*I~')).toEqual({
      delimiters: { element: '*', component: ':', segment: '~', repetition: null },
      hasIsa: false,
    });
  });

  it('keeps segments with their element lists, upper-cases identifiers and drops noise', () => {
    const t = engine.tokenizeX12('\uFEFFST*835*0001~\n clp*A* 1 ~ZZZZ*x~SE*3*0001~');
    expect(t.segments.map((s) => s.id)).toEqual(['ST', 'CLP', 'SE']);
    expect(t.segments[1]).toEqual({ index: 1, id: 'CLP', elements: ['CLP', 'A', ' 1 '], raw: 'clp*A* 1 ' });
  });

  it('raises X12FatalError with its message', () => {
    expect(() => engine.tokenizeX12('just text')).toThrowError(
      expect.objectContaining({
        name: 'X12FatalError',
        message: 'This file does not look like X12 EDI (no ISA/GS/ST header found).',
      }),
    );
    expect(() => engine.tokenizeX12('GS*HP~GE*1~')).toThrowError('No ST transaction set found in file.');
  });

  it('keeps non-ASCII text intact across the boundary', () => {
    const t = engine.tokenizeX12('ST*835*1~NM1*QC*1*MÜLLER*JOSÉ~SE*3*1~');
    expect(t.segments[1]!.elements[3]).toBe('MÜLLER');
  });
});
