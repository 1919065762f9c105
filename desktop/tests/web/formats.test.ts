// The claim and acknowledgement parsers, decoding, sniffing, the deflate codec
// and the CSV import through the WebAssembly build: the same answers as the
// native engine tests.
import { describe, expect, it } from 'vitest';
import { deflateRawSync, inflateRawSync } from 'node:zlib';
import { loadEngine } from '../../src/engine/facade';

const engine = await loadEngine();
const bytes = (text: string) => new Uint8Array([...text].map((c) => c.charCodeAt(0)));
const x12 = (...segments: string[]) => segments.map((s) => `${s}~\n`).join('');

describe('parsers through the engine', () => {
  it('reads an 837 claim', () => {
    const file = engine.parse837(
      x12('GS*HC*S*R*20240301*1200*77*X*005010X223A2', 'ST*837*0001', 'BHT*0019*00*1*20240302', 'CLM*P1*12.5***13:A:1', 'SV2*0450**12.5', 'TOO*JP*3', 'SE*6*0001'),
      'c.837',
      { fileId: 's9' },
    );
    expect(file).toMatchObject({ id: 's9', name: 'c.837', kind: '837I', issues: [] });
    expect(file.claims[0]).toMatchObject({
      id: 's9:c0',
      source: '837I',
      charge: 1250,
      submittedDate: '2024-03-02',
      billType: '131',
      gsControl: '77',
      stControl: '0001',
    });
    expect(file.claims[0]).not.toHaveProperty('originalIcn');
    expect(file.claims[0]!.lines[0]).toEqual({
      procedure: '0450',
      qualifier: 'NU',
      modifiers: [],
      charge: 1250,
      units: '1',
      serviceDate: '',
      controlNumber: '',
      revenueCode: '0450',
      tooth: '3',
    });
    // A foreign transaction without its SE does not swallow the 837 after it.
    const after = engine.parse837(x12('ST*999*1', 'AK1*HC*1', 'ST*837*2', 'CLM*C*1', 'SE*3*2'), 'd.837', { fileId: 's1' });
    expect(after.claims.map((c) => c.pcn)).toEqual(['C']);
  });

  it('reads acknowledgements and raises fatal errors by name', () => {
    const ack = engine.parseAck(
      x12('ST*277*1', 'HL*1**20*1', 'HL*2*1*21*1', 'HL*3*2*19*1', 'HL*4*3*PT', 'TRN*2*P1', 'STC*A2:20*20240301*WQ*x', 'SE*8*1'),
      'a.277',
      { fileId: 'a1' },
    );
    expect(ack.claims[0]).toMatchObject({ id: 'a1:k0', pcn: 'P1', level: 'accepted', statusDate: '2024-03-01', charge: null });
    // A batch-level STC without a category is no batch status.
    const empty = engine.parseAck(x12('ST*277*1', 'HL*1**20*1', 'HL*2*1*21*1', 'STC**20240301', 'SE*5*1'), 'b.277');
    expect(empty.batches).toEqual([]);
    expect(empty.issues.map((i) => i.code)).toEqual(['ACK_EMPTY']);
    expect(() => engine.parseAck(x12('ST*276*1', 'SE*2*1'), 'x')).toThrowError(
      expect.objectContaining({
        name: 'X12FatalError',
        message: 'Not a 277CA or 999 acknowledgment (ST01 must be 277 or 999).',
      }),
    );
    expect(() => engine.parse837(x12('ST*835*1', 'SE*2*1'), 'x')).toThrowError('Not an 837 file (ST01 must be 837).');
  });
});

describe('decoding and sniffing', () => {
  it('decodes strict UTF-8, else windows-1252', () => {
    expect(engine.decodeFileBytes(new TextEncoder().encode('\uFEFFMÜLLER'))).toBe('MÜLLER');
    expect(engine.decodeFileBytes(bytes('JOS\xC9 \x80\x9F'))).toBe('JOSÉ €Ÿ');
    expect(engine.decodeFileBytes(new Uint8Array())).toBe('');
  });

  it.each([
    ['ISA*00~ST*999*1~', 'ack'],
    ['ST*270*1~', 'unknown'],
    ['a,b\n', 'csv'],
    ['a,b', 'unknown'],
    ['a|b\n', 'unknown'],
    ['a,b\n\0\x01\x02', 'unknown'],
  ] as const)('sniffs %j as %s', (text, type) => {
    expect(engine.sniffFileType(text)).toBe(type);
  });
});

describe('the raw deflate codec served by the facade', () => {
  const text = new TextEncoder().encode('CLP*1*1*100*80~'.repeat(4000));

  it('compresses at level 6 and inflates what others compressed', () => {
    const packed = engine.deflateRaw(text);
    expect(packed.length).toBeLessThan(text.length / 10);
    expect(new Uint8Array(inflateRawSync(packed))).toEqual(text);
    expect(engine.inflateRaw(deflateRawSync(text))).toEqual(text);
    expect(engine.inflateRaw(engine.deflateRaw(new Uint8Array()))).toEqual(new Uint8Array());
  });

  it('stops at the limit and refuses damaged data', () => {
    const packed = deflateRawSync(text);
    expect(engine.inflateRaw(packed, text.length)).toEqual(text);
    expect(() => engine.inflateRaw(packed, text.length - 1)).toThrowError('uncompressed data exceeds the limit');
    expect(() => engine.inflateRaw(packed.subarray(0, packed.length >> 1))).toThrowError('invalid zip data');
  });
});

describe('the CSV import through the engine', () => {
  const header = ['Claim ID', 'Client', 'DOS', 'CPT Code', 'Billed Amount'];

  it('maps columns and converts rows', () => {
    expect(engine.pmSystems[0]).toBe('Auto-detect');
    expect(engine.csvFields.map((f) => f.key)).toContain('submitted');
    expect(engine.requiredCsvFields).toEqual(['dos', 'cpt', 'charge']);
    const mapping = engine.autoMapColumns(header);
    expect(mapping).toEqual({ pcn: 0, patientName: 1, dos: 2, cpt: 3, charge: 4 });
    const file = engine.csvToSubmissionFile(
      [header, ['', 'Doe, Jane', '3/1/24', '99213', '150'], ['', 'Jane Doe', '03/01/2024', '90837-95', '200'], ['', 'X', '2024-03-01', '1', 'N/A']],
      { patientName: 1, dos: 2, cpt: 3, charge: 4 },
      'pm.csv',
      'csv4',
    );
    expect(file.claims).toHaveLength(1);
    expect(file.claims[0]).toMatchObject({ id: 'csv4:c0', charge: 35000, serviceDate: '2024-03-01', frequency: '1' });
    // A modifier written with the code is kept with it.
    expect(file.claims[0]!.lines[1]).toMatchObject({ procedure: '90837', modifiers: ['95'] });
    expect(file.issues).toEqual([
      { severity: 'warning', code: 'CSV_BAD_CHARGE', message: 'Row 4: charge "N/A" is not a number; row skipped.' },
    ]);
    expect(engine.normalizeCsvDate('3/7/24')).toBe('2024-03-07');
    expect(engine.normalizeHeader('Date_of-Service')).toBe('date of service');
  });

  it('saves, exports, imports and applies templates', () => {
    const mapping = engine.autoMapColumns(header, 'SimplePractice');
    const saved = engine.makeCsvTemplate('  Clinic A ', 'SimplePractice', header, mapping);
    expect(saved.id).toMatch(/^csvtpl-\d{13}-[a-z0-9]{4}$/);
    expect(saved.createdAt).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(saved.name).toBe('Clinic A');
    const text = engine.exportCsvTemplates([saved]);
    expect(JSON.parse(text)).toEqual({ version: 1, templates: [saved] });
    expect(text).toContain('\n  "version": 1');
    const imported = engine.importCsvTemplates(text);
    expect(imported).toEqual([saved]);
    expect(engine.importCsvTemplates('abc')).toEqual([]);
    const other = { ...saved, id: 'other', headersByField: { dos: 'DOS' } };
    const moved = ['billed amount', 'cpt code', 'dos', 'client', 'claim id'];
    expect(engine.bestCsvTemplate(moved, [other, saved])).toBe(saved);
    expect(engine.bestCsvTemplate(moved, [other])).toBeUndefined();
    expect(engine.applyCsvTemplate(moved, saved)).toEqual({ pcn: 4, patientName: 3, dos: 2, cpt: 1, charge: 0 });
  });
});

describe('the sample data through the engine', () => {
  it('builds the same four files for the same date', () => {
    const a = engine.buildDemoFiles('2024-06-15');
    expect(a.files.map((f) => f.name)).toEqual([
      'demo_837P_submitted_claims.837',
      'demo_northwind_era.835',
      'demo_medicare_era.835',
      'demo_blueharbor_era.835',
    ]);
    expect(engine.buildDemoFiles('2024-06-15')).toEqual(a);
    expect(engine.parse837(a.files[0]!.text, a.files[0]!.name).claims).toHaveLength(59);
    expect(engine.buildDemoFiles().files).toHaveLength(4);
    expect(() => engine.buildDemoFiles('15/06/2024')).toThrowError(expect.objectContaining({ name: 'ArgumentError' }));
  });
});
