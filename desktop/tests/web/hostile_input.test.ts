// Hostile input through the WebAssembly build: the zips that reach past the
// reader's buffer or declare far more than they hold, numbers out of range,
// and wrong-typed arguments. Each is answered with a named error or a bounded
// result, as natively (fixtures/hostile, shared with the engine tests).
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { loadEngine, type ParseEntry } from '../../src/engine/facade';

const engine = await loadEngine();
const hostile = (name: string) => readFileSync(fileURLToPath(new URL(`../fixtures/hostile/${name}`, import.meta.url)));
const named = (name: string, message: string) => expect.objectContaining({ name, message });

interface ArgumentCase {
  entry: string;
  args: unknown;
  error?: string;
  result?: unknown;
}

describe('hostile zips', () => {
  it('are answered with error entries or their few real bytes, and the batch goes on', () => {
    const k837 = 'ST*837*0001*005010X222A1~CLM*P1*10~SE*3*0001~';
    const entries = engine.parseFiles([
      { name: 'local.zip', buffer: hostile('zip64-local-offset.zip') },
      { name: 'record.zip', buffer: hostile('zip64-record-offset.zip') },
      { name: 'declared.zip', buffer: hostile('declared-512mb-x16.zip') },
      { name: 'after.837', buffer: new TextEncoder().encode(k837) },
    ]);
    const brief = (e: ParseEntry) => `${e.type} ${'file' in e ? e.file.name : e.name}`;
    expect(entries.map(brief)).toEqual([
      'error local.zip',
      'error record.zip',
      ...Array.from({ length: 16 }, (_, i) => `error declared.zip/e${String(i).padStart(2, '0')}.835`),
      '837 after.837',
    ]);
    expect(entries[0]).toMatchObject({ message: 'Could not open zip: invalid zip data' });
    expect(entries[1]).toMatchObject({ message: 'Could not open zip: invalid zip data' });
  });

  it('refuse an entry that inflates past the size it declares, alone: the archive\'s other entries are read', () => {
    // bomb.835 declares 1 KB and inflates to 16 MiB.
    const entries = engine.parseFiles([{ name: 'lying.zip', buffer: hostile('inflates-past-declared.zip') }]);
    expect(entries.map((e) => `${e.type} ${'file' in e ? e.file.name : e.name}`)).toEqual([
      '837 lying.zip/a.837',
      'error lying.zip/bomb.835',
      'ack lying.zip/b.999',
    ]);
    expect(entries[1]).toMatchObject({ message: 'larger than its archive declares' });
  });
});

describe('a file that cannot be handed over', () => {
  it('becomes that file\'s error entry; the rest of the batch is kept and the engine released', () => {
    const encoder = new TextEncoder();
    const k837 = 'ST*837*0001*005010X222A1~CLM*P1*10~SE*3*0001~';
    const files = ['a.837', 'big.837', 'c.837'].map((name) => ({ name, buffer: encoder.encode(k837) }));
    // The second take fails as a text beyond JavaScript's longest string, or
    // an engine out of memory, would.
    const core = engine.core;
    const take = core.bytes;
    const takeAny = take as (this: typeof core, entry: string, ...input: unknown[]) => Uint8Array;
    for (const failure of [new RangeError('Invalid string length'), Object.assign(new Error('out of memory'), { name: 'Error' })]) {
      core.bytes = function (this: typeof core, entry, ...input) {
        if (entry === 'parse_files_take' && (input[0] as { index: number }).index === 1) throw failure;
        return takeAny.call(this, entry, ...input);
      };
      try {
        const entries = engine.parseFiles(files);
        expect(entries.map((e) => e.type)).toEqual(['837', 'error', '837']);
        expect(entries[1]).toEqual({
          type: 'error',
          name: 'big.837',
          message: failure instanceof RangeError ? 'Parse failed: the file is too large to read here' : 'Parse failed: out of memory',
        });
      } finally {
        core.bytes = take;
      }
    }
    // Nothing of those batches is left to take.
    expect(() => core.bytes('parse_files_take', { index: 0 })).toThrowError(named('ArgumentError', 'no such entry in the last batch'));
  });
});

describe('numbers out of range', () => {
  const cases = JSON.parse(readFileSync(fileURLToPath(new URL('../fixtures/hostile/arguments.json', import.meta.url)), 'utf8')) as ArgumentCase[];
  it.each(cases.map((c) => [c.entry, JSON.stringify(c.args), c] as const))('%s %s', (_entry, _args, c) => {
    // The entry is named by the fixture, so the call is not checked against the table of calls.
    const call = () => (engine.core.json as (entry: string, args: unknown) => unknown).call(engine.core, c.entry.replace(/^qv_/, ''), c.args);
    if (c.error !== undefined) {
      const [name, ...message] = c.error.split(': ');
      expect(call).toThrowError(named(name!, message.join(': ')));
    } else {
      expect(call()).toEqual(c.result);
    }
  });

  it('an amount in an 835 beyond what the application holds is told as too large, not as non-numeric', () => {
    const text = 'ST*835*0001~BPR*I*0*C*NON************20240301~CLP*A*1*99999999999999.99*0**12~SE*4*0001~';
    const issues = engine.parse835(text, 'big.835', { fileId: 'r1' }).payments[0]!.issues;
    expect(issues[0]).toMatchObject({
      code: 'BAD_AMOUNT',
      severity: 'error',
      message: 'CLP03 amount "99999999999999.99" is too large: this application handles amounts up to \u00B190071992547409.91',
    });
  });

  it('through the facade', () => {
    expect(() => engine.formatCents(1e300)).toThrowError(named('ArgumentError', 'argument cents is out of range'));
    expect(engine.mpfsPrice('99213', { workGpci: 1e300 })).toBe(Number.MAX_SAFE_INTEGER);
    expect(() => engine.inflateRaw(new Uint8Array([3, 0]), 1e300)).toThrowError(
      named('ArgumentError', 'argument limit is out of range'),
    );
  });
});

describe('texts with a lone surrogate', () => {
  // A JavaScript string need not be well-formed: a tax ID or a procedure code
  // restored from a bundle can hold "\ud800", which JSON.stringify escapes as
  // such. The engine reads it as the replacement character and answers.
  it('are read with the replacement character, and the analysis completes', () => {
    const { entries } = engine.intakeDemoFiles('2024-06-01');
    const held = (type: string) => entries.flatMap((e) => (e.type === type && 'file' in e ? [e.file.handle] : []));
    const isolated = engine.filterByTin(held('835'), held('837'), '12\ud800', { includeUnknownTin: true });
    const overview = engine.analyzeKeep(
      { remits: isolated.remits.map((r) => r.handle), submissions: isolated.subs.map((s) => s.handle) },
      { feeSchedule: [{ id: 'fs-1', payerPattern: '*', procedure: '\ud800', allowedCents: 100 }] },
    );
    expect(overview.handle).toBeGreaterThan(0);
    expect(engine.makeCsvTemplate('Clinic \udc00', 'Generic', ['Claim'], {}).name).toBe('Clinic \uFFFD');
  });
});

describe('wrong-typed arguments', () => {
  it('raise the facade\'s ArgumentError, not a TypeError from inside it', () => {
    const loose = engine as unknown as Record<string, (...args: unknown[]) => unknown>;
    const refused: [string, unknown[], string][] = [
      ['parse835', [123, 'a.835', {}], 'the payload must be a text or bytes'],
      ['decodeFileBytes', [{ length: 3 }], 'the payload must be a text or bytes'],
      ['parseFiles', [[{ buffer: -1 }]], 'each file needs a name (text) and a buffer (bytes)'],
      ['parseFiles', [[{ name: 'a.835', buffer: 'text' }]], 'each file needs a name (text) and a buffer (bytes)'],
      ['parseFiles', ['not a list'], 'files must be a list'],
      ['intakeFiles', [[{ buffer: -1 }]], 'each file needs a name (text) and a buffer (bytes)'],
      ['intakeFiles', [[{ name: 7, buffer: new Uint8Array(1) }]], 'each file needs a name (text) and a buffer (bytes)'],
      ['formatCents', [10n], 'arguments cannot be written as JSON: Do not know how to serialize a BigInt'],
    ];
    for (const [name, args, message] of refused) {
      expect(() => loose[name]!(...args), name).toThrowError(named('ArgumentError', message));
    }
    // Any view of bytes is read as its bytes.
    const view = new DataView(new TextEncoder().encode('xxhello').buffer, 2);
    expect(engine.parseFiles([{ name: 'a.txt', buffer: view as unknown as Uint8Array }])).toEqual([
      { type: 'error', name: 'a.txt', message: 'Not recognized as an 835, 837, 277CA, 999 or CSV file.' },
    ]);
  });
});
