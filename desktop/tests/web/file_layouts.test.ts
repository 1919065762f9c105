// Bank statements and fee schedules in the layouts practices export them,
// through the WebAssembly build: the same cases as the native engine test
// (fixtures/layouts/bank_fee_layouts.json), with the same answers.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { loadEngine } from '../../src/engine/facade';
import { differences } from './case_answers';

const engine = await loadEngine();

interface Layouts {
  readers: { name: string; reader: 'bank' | 'fee'; lines: string[]; bytes?: boolean; expect: unknown }[];
  matches: { name: string; remit: string[]; bank: string[]; expect: unknown }[];
}

const layouts = JSON.parse(
  readFileSync(fileURLToPath(new URL('../fixtures/layouts/bank_fee_layouts.json', import.meta.url)), 'utf8'),
) as Layouts;
const joined = (lines: string[], separator: string) => lines.map((line) => line + separator).join('');

/**
 * A case's file as the page hands it to the engine: its bytes. The lines as
 * UTF-8, or, for a case marked "bytes", each character as the one byte of that
 * value (windows-1252 text, or UTF-8 with a stray byte).
 */
function fileBytes(c: Layouts['readers'][number]): Uint8Array {
  const text = joined(c.lines, '\n');
  return c.bytes ? Uint8Array.from(text, (ch) => ch.charCodeAt(0)) : new TextEncoder().encode(text);
}

describe('bank and fee files as their columns say, through the engine', () => {
  it.each(layouts.readers.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    const bytes = fileBytes(c);
    const read = c.reader === 'bank' ? engine.readBankFile(bytes, 'bank.csv') : engine.parseFeeScheduleCsv(bytes);
    expect(differences(read, c.expect, c.name)).toEqual([]);
  });

  it.each(layouts.matches.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    const remit = engine.adoptFile('835', joined(c.remit, '~\n'), 'remit.835', 'r1');
    try {
      const deposits = engine.readBankFile(joined(c.bank, '\n'), 'bank.csv').deposits;
      // The engine's own answer, which names deposits by position as the case does.
      const match = engine.core.json('match_deposits', { remits: [remit.handle], deposits });
      expect(differences(match, c.expect, c.name)).toEqual([]);
    } finally {
      engine.clearStore();
    }
  });
});
