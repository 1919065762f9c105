// The page engine's redactor through the WebAssembly build: one instance behind
// the facade's object, renumbered when it is rebuilt.
import { describe, expect, it } from 'vitest';
import { loadEngine } from '../../src/engine/facade';

const engine = await loadEngine();

describe('the page redactor', () => {
  it('masks through the one engine instance and restarts its numbers when rebuilt', () => {
    const red = engine.resetRedactor(true);
    expect(red).toBe(engine.redactor);
    expect(red.enabled).toBe(true);
    expect(red.token('pcn', ' abc1 ')).toBe('PCN-1');
    expect(engine.redactor.token('pcn', 'ABC1')).toBe('PCN-1');
    expect(red.name('DOE', 'JANE')).toEqual({ last: 'Name-1', first: '' });
    expect(red.displayName('Doe', 'Jane')).toBe('Name-1');
    expect(red.patientKeyDisplay('DOE|J')).toBe('Name-1');
    expect(red.redactSegment(['NM1', 'QC', '1', 'DOE', 'JANE', 'M', '', '', 'MI', '12345'], ':')).toEqual([
      'NM1', 'QC', '1', 'Name-1', '', '', '', '', 'MI', 'MEM-1',
    ]);

    engine.resetRedactor(true);
    expect(red.token('pcn', 'other')).toBe('PCN-1');
  });

  it('passes values through when masking is off', () => {
    const red = engine.resetRedactor(false);
    expect(red.enabled).toBe(false);
    expect(red.token('pcn', ' abc1 ')).toBe(' abc1 ');
    expect(red.displayName('DOE', 'JANE')).toBe('DOE, JANE');
    expect(red.patientKeyDisplay('DOE|J')).toBe('DOE, J.');
    expect(red.redactSegment(['CLP', 'A1'], ':')).toEqual(['CLP', 'A1']);
  });

  it('refuses an unknown category', () => {
    const red = engine.resetRedactor(true);
    expect(() => red.token('patient' as never, 'x')).toThrowError(
      expect.objectContaining({ name: 'ArgumentError', message: 'unknown redaction category patient' }),
    );
  });
});
