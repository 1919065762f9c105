// Workspace isolation through the WebAssembly build: the kept payments and
// claims by id, narrowed copies under their own handles, and nothing of the
// other client in a narrowed file's raw segments.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { loadEngine } from '../../src/engine/facade';

const engine = await loadEngine();
const fixture = (name: string) => readFileSync(fileURLToPath(new URL(`../fixtures/${name}`, import.meta.url)), 'utf8');

describe('isolation through the engine', () => {
  const two = engine.adoptFile('835', fixture('two_clients.835'), 'two_clients.835', 'r1');

  it('names what each workspace keeps and shows nothing of the other client', () => {
    const alpha = engine.filterByTin([two.handle], [], '12-3456789');
    expect(alpha).toMatchObject({ excludedRemitPayments: 1, excludedSubmissions: 0, unknownTinPayments: 0 });
    expect(alpha.remits).toHaveLength(1);
    const kept = alpha.remits[0]!;
    expect(kept).toMatchObject({ sourceHandle: two.handle, fileId: 'r1', paymentIds: ['r1:t0'] });
    expect(kept.handle).not.toBe(two.handle);

    for (const masking of [false, true]) {
      engine.resetRedactor(masking, [kept.handle], []);
      const raw = engine.rawSegmentText(kept.handle);
      for (const other of ['BETA', '1999999984', 'TRACEB1', '99999', '333000025', '444000025', '88888', 'ST*835*0002'])
        expect(raw, `${other}${masking ? ' masked' : ''}`).not.toContain(other);
      expect(raw.endsWith('IEA*1*000000001~')).toBe(true);
      expect(raw.includes('ALPHA-PCN-1')).toBe(!masking);
    }
    expect(engine.segmentViews(kept.handle, 10, 14).map((v) => v.index)).toEqual([10, 11]);

    // The next isolation replaces this one: its copy is released.
    const beta = engine.filterByTin([two.handle], [], '1999999984');
    expect(beta.remits[0]!.paymentIds).toEqual(['r1:t1']);
    expect(() => engine.segmentViews(kept.handle)).toThrowError(expect.objectContaining({ name: 'ArgumentError' }));
    const all = engine.filterByTin([two.handle], [], '');
    expect(all.remits).toEqual([{ handle: two.handle, sourceHandle: two.handle, fileId: 'r1', paymentIds: ['r1:t0', 'r1:t1'] }]);
  });

  it('keys payments and claims by tax ID, else NPI', () => {
    expect(engine.normalizeTin(' 12-3456789 ')).toBe('123456789');
    expect(engine.paymentTinKey(two.file.payments[1]!)).toBe('1999999984');
    expect(engine.claimTinKey({ billingTin: '', billingNpi: '1999999984' })).toBe('1999999984');
  });
});

describe('segment views through the engine', () => {
  it('masks with the seeded page redactor', () => {
    const full = engine.adoptFile('835', fixture('remit_full.835'), 'remit_full.835', 'r9');
    engine.resetRedactor(true, [full.handle]);
    expect(engine.redactor.token('trace', 'EFT123')).toBe('TRN-1');
    expect(engine.segmentViews(full.handle, 13, 15)).toEqual([
      { index: 13, text: 'CLP*PCN-1*1*300.00*230.00*20.00*12*ICN-1*11*1**DRG1~' },
      { index: 14, text: 'CAS*OA*23*10.00~' },
      { index: 15, text: 'NM1*QC*1*Name-1*****MI*MEM-1~' },
    ]);
    engine.resetRedactor(false);
    expect(engine.segmentViews(full.handle, 15, 15)[0]!.text).toBe('NM1*QC*1*DOE*JOHN*Q***MI*M123~');
    expect(() => engine.segmentViews(99999)).toThrowError('no remittance file is held under handle 99999');
  });
});
