// The whole analysis through the WebAssembly build, checked against the same
// stored results as the native engine tests: both builds give the same lines,
// items, money, scores and order.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import { loadEngine, type AnalysisOptions } from '../../src/engine/facade';
import { adoptDemoFiles } from './demo_files';

const engine = await loadEngine();
const fixture = (name: string) =>
  readFileSync(fileURLToPath(new URL(`../fixtures/analysis/${name}`, import.meta.url)), 'utf8');
const golden = (name: string) => JSON.parse(fixture(name)) as unknown;

afterEach(() => engine.clearStore());

describe('analyze through the engine', () => {
  it('gives the stored analysis of the fixtures', () => {
    const r1 = engine.adoptFile('835', fixture('acme.835'), 'acme.835', 'r1').handle;
    const r2 = engine.adoptFile('835', fixture('medicare.835'), 'medicare.835', 'r2').handle;
    const s1 = engine.adoptFile('837', fixture('claims.837'), 'claims.837', 's1').handle;
    const options = JSON.parse(fixture('options.json')) as AnalysisOptions;
    const analysis = engine.analyze({ remits: [r1, r2], submissions: [s1] }, options);
    expect(analysis).toEqual(golden('fixtures_golden.json'));
  });

  it('gives the stored analysis of the sample data', () => {
    const today = '2026-03-15';
    const { remits, submissions } = adoptDemoFiles(engine, today);
    expect(engine.analyze({ remits, submissions }, { today })).toEqual(golden('sample_golden.json'));
  });

  it('keeps the analysis under a handle that the next kept analysis replaces', () => {
    const r1 = engine.adoptFile('835', fixture('acme.835'), 'acme.835', 'r1').handle;
    const s1 = engine.adoptFile('837', fixture('claims.837'), 'claims.837', 's1').handle;
    const options = JSON.parse(fixture('options.json')) as AnalysisOptions;
    const whole = engine.analyze({ remits: [r1], submissions: [s1] }, options);
    const first = engine.analyzeKeep({ remits: [r1], submissions: [s1] }, options);
    const { lines, items, ...smallParts } = whole;
    const { handle, lineCount, itemCount, itemsByType, paymentIssues, ...overviewParts } = first;
    expect(overviewParts).toEqual(smallParts);
    const slim = engine.adoptFile('835', fixture('acme.835'), 'acme.835', 'r1').file;
    expect(paymentIssues).toBe(slim.payments.reduce((n, p) => n + p.issues.length, 0));
    expect([lineCount, itemCount]).toEqual([lines.length, items.length]);
    expect(itemsByType.map((t) => t.type)).toEqual(engine.analysisTables().itemTypeLabels.map((l) => l.value));
    for (const { type, count, recoverable } of itemsByType) {
      const ofType = items.filter((i) => i.type === type);
      expect([count, recoverable]).toEqual([ofType.length, ofType.reduce((sum, i) => sum + i.recoverable, 0)]);
    }
    const second = engine.analyzeKeep({ remits: [r1] }, options);
    expect(second.handle).not.toBe(handle);
    expect(engine.releaseFile(handle)).toBe(false);
    expect(engine.releaseFile(second.handle)).toBe(true);
  });

  it('analyses nothing to an empty result with every class counted', () => {
    const analysis = engine.analyze({ remits: [] }, { today: '2026-01-01' });
    expect(analysis.lines).toEqual([]);
    expect(analysis.summary.byClass).toEqual({
      reversal: 0, cob: 0, downcode: 0, co45_zero: 0, denial: 0, partial_denial: 0, underpayment: 0, paid: 0, predetermination: 0,
    });
  });

  it('refuses unknown handles and ill-typed options by name', () => {
    const s1 = engine.adoptFile('837', fixture('claims.837'), 'claims.837', 's1').handle;
    expect(() => engine.analyze({ remits: [s1] })).toThrowError(
      expect.objectContaining({ name: 'ArgumentError', message: `no remittance file is held under handle ${s1}` }),
    );
    expect(() => engine.analyze({ remits: [] }, { today: '01/02/2026' })).toThrowError(
      expect.objectContaining({ name: 'ArgumentError', message: 'options.today must be a date (YYYY-MM-DD)' }),
    );
    expect(() => engine.analyze({ remits: [] }, { ghostDays: 1.5 })).toThrowError(
      'options.ghostDays must be a whole number',
    );
  });
});
