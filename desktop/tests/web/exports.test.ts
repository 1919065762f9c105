// The export facade through the WebAssembly build: the layout records as the
// workspace stores them, the catalog, and the writers' argument checks.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { afterEach, describe, expect, it } from 'vitest';
import { EngineError, loadEngine, type ExportLayout } from '../../src/engine/facade';

const engine = await loadEngine();
const text = (bytes: Uint8Array) => new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);
const edge = readFileSync(fileURLToPath(new URL('../fixtures/exports/edge.835', import.meta.url)), 'utf8');

afterEach(() => engine.clearStore());

function held() {
  const remit = engine.adoptFile('835', edge, 'edge.835', 'r1').handle;
  engine.resetRedactor(false);
  const { handle } = engine.analyzeKeep({ remits: [remit] }, { today: '2026-03-01' });
  return { remits: [remit], analysis: handle };
}

describe('export layouts', () => {
  it('are records of exactly the stored keys, and round-trip through the writer', () => {
    const presets = engine.presetExportLayouts();
    expect(presets.map((l) => [l.id, l.name, l.target, l.columns.filter((c) => c.enabled).length])).toEqual([
      ['preset-full-lines', 'Quorvane Full Service Lines', 'lines', 27],
      ['preset-pm-posting', 'PM Posting Compact', 'lines', 13],
      ['preset-recovery-queue', 'Recovery Queue Summary', 'queue', 15],
    ]);
    for (const layout of presets) {
      expect(Object.keys(layout)).toEqual(['id', 'name', 'target', 'columns']);
      for (const column of layout.columns) expect(Object.keys(column)).toEqual(['key', 'header', 'enabled']);
    }
    // A stored layout (JSON text) comes back as the same record and the same export.
    const source = held();
    const edited: ExportLayout = JSON.parse(JSON.stringify(presets[1]));
    edited.columns.reverse();
    edited.columns.find((c) => c.enabled)!.header = 'Amount, adjusted';
    const stored = JSON.parse(JSON.stringify(edited)) as ExportLayout;
    expect(stored).toEqual(edited);
    expect(engine.exportLayoutCsv(stored, source)).toEqual(engine.exportLayoutCsv(edited, source));
    expect(text(engine.exportLayoutCsv(stored, source)).split('\r\n')[0]).toBe(
      '\ufeff"Amount, adjusted",CARC,CAS Group,Paid (SVC03),Allowed (AMT*B6),Billed (SVC02),Paid CPT (SVC01),DOS,Patient,PCN (CLP01),Payment Date,Trace (TRN02),Payer',
    );
  });

  it('are made from the catalog', () => {
    const catalog = engine.exportColumnCatalog();
    expect([catalog.lines.length, catalog.claims.length, catalog.queue.length]).toEqual([27, 13, 15]);
    const layout = engine.makeExportLayout('custom-1', 'Mine', 'claims', ['balanced', 'pcn']);
    expect(layout.columns.map((c) => c.key)).toEqual(catalog.claims.map((c) => c.key));
    expect(layout.columns.filter((c) => c.enabled).map((c) => c.header)).toEqual(['PCN (CLP01)', 'Balanced']);
    expect(engine.makeExportLayout('custom-2', 'All', 'queue').columns.every((c) => c.enabled)).toBe(true);
  });
});

describe('export writers', () => {
  it('answer each file as its UTF-8 bytes, whole, the byte-order mark included', async () => {
    const source = held();
    for (const bytes of [engine.exportServiceLinesCsv(source), engine.exportQboDepositsCsv(source)]) {
      expect([...bytes.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
      expect(text(bytes).endsWith('\r\n')).toBe(true);
    }
    expect(text(engine.exportQuickbooksIif(source)).startsWith('!TRNS\t')).toBe(true);
    const bytes = await engine.exportWorkbookXlsx(source, '2026-03-01T10:00:00.000Z');
    expect([bytes[0], bytes[1], bytes[2], bytes[3]]).toEqual([0x50, 0x4b, 0x03, 0x04]);
  });

  it('hand the service-line CSV on in pieces while it is written: the same bytes, in order', () => {
    const remits = Array.from({ length: 800 }, (_, i) => engine.adoptFile('835', edge, `edge${i}.835`, `r${i + 1}`).handle);
    engine.resetRedactor(false);
    const source = { remits, analysis: engine.analyzeKeep({ remits }, { today: '2026-03-01' }).handle };
    const pieces: Uint8Array[] = [];
    const size = engine.exportServiceLinesCsvPieces(source, (piece) => pieces.push(piece));
    const whole = engine.exportServiceLinesCsv(source);
    expect(pieces.length).toBeGreaterThan(1);
    expect(size).toBe(whole.byteLength);
    expect(Buffer.concat(pieces).equals(whole)).toBe(true);
    // Each piece is a buffer of its own, which can be handed over.
    expect(pieces.every((piece) => piece.byteOffset === 0 && piece.byteLength === piece.buffer.byteLength)).toBe(true);
  });

  it('refuse a missing or malformed moment, layout or handle', async () => {
    const source = held();
    const fails = async (call: () => unknown, message: RegExp) => {
      try {
        await call();
      } catch (error) {
        expect(error).toBeInstanceOf(EngineError);
        expect((error as EngineError).name).toBe('ArgumentError');
        expect((error as Error).message).toMatch(message);
        return;
      }
      throw new Error('expected a failure');
    };
    await fails(() => engine.exportDeadlinesIcs(source, '2026-03-01'), /argument now must be a UTC timestamp/);
    await fails(() => engine.exportWorkbookXlsx(source, '2026-03-01T10:00:00Z'), /UTC timestamp/);
    await fails(() => engine.exportWorkbookXlsx({ remits: source.remits, analysis: 999 }, '2026-03-01T10:00:00.000Z'), /no analysis/);
    await fails(() => engine.exportServiceLinesCsv({ remits: [999], analysis: source.analysis }), /no remittance file/);
    const layout = { ...engine.presetExportLayouts()[0]!, target: 'payments' } as unknown as ExportLayout;
    await fails(() => engine.exportLayoutCsv(layout, source), /layout.target must be lines, claims or queue/);
    await fails(() => engine.makeExportLayout('x', 'X', 'nope' as 'lines'), /target must be lines, claims or queue/);
  });
});
