// The parse batch through the WebAssembly build (zip expansion served by the
// facade's codec), the store's adoption of its entries, and the corpus.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { zipSync, type Zippable } from 'fflate';
import { loadEngine, type ParseEntry, type ParseInputFile } from '../../src/engine/facade';

const engine = await loadEngine();
const corpus = process.env.QV_CORPUS_DIR || fileURLToPath(new URL('../../../../shared/corpus', import.meta.url));

const encoder = new TextEncoder();
const x12 = (...segments: string[]) => segments.map((s) => `${s}~\n`).join('');
const file = (name: string, content: string | Uint8Array): ParseInputFile => ({
  name,
  buffer: typeof content === 'string' ? encoder.encode(content) : content,
});
const k835 = x12('ST*835*0001', 'BPR*I*0*C*NON************20240301', 'N1*PR*P', 'N1*PE*C*XX*1', 'SE*5*0001');
const k837 = x12('ST*837*0001*005010X222A1', 'CLM*P1*10', 'SE*3*0001');
const summary = (entries: ParseEntry[]) =>
  entries.map((e) => `${e.type} ${'file' in e ? e.file.name : e.name}${e.type === 'error' ? `: ${e.message}` : ''}`);

describe('parseFiles through the engine', () => {
  it('expands zips with folders, resource forks and empty files to base names', () => {
    const zip = zipSync({
      'edi/': new Uint8Array(),
      '__MACOSX/edi/._a.835': encoder.encode('fork'),
      'edi/empty.txt': new Uint8Array(),
      'edi/deep/a.835': [encoder.encode(k835), { level: 6 }],
      'b.837': [encoder.encode(k837), { level: 0 }],
    } as Zippable);
    const entries = engine.parseFiles([file('claims.zip', zip)]);
    expect(summary(entries)).toEqual(['835 claims.zip/a.835', '837 claims.zip/b.837']);
    const [remit, submission] = entries;
    if (remit?.type !== '835' || submission?.type !== '837') throw new Error('unexpected entries');
    expect(remit.file).not.toHaveProperty('segments');
    expect(remit.file.size).toBe(k835.length);
    expect(remit.text).toBe(k835);
    expect(submission.file.id).toMatch(/^s\d+$/);
    expect(submission.text).toBe(k837);
  });

  it('reads 200 files of a 250-entry zip and reports the rest', () => {
    const entries: Zippable = {};
    for (let i = 0; i < 250; i++) entries[`f${String(i).padStart(3, '0')}.837`] = encoder.encode(k837);
    const result = engine.parseFiles([file('big.zip', zipSync(entries)), file('a.837', k837), file('b.837', k837)]);
    expect(result).toHaveLength(201);
    expect(summary(result)[199]).toBe('837 big.zip/f199.837');
    expect(result[200]).toEqual({ type: 'error', name: '52 more files', message: 'Only the first 200 files were read.' });
  });

  it('reports archives it cannot open, and goes on', () => {
    const zip = zipSync({ 'a.837': encoder.encode(k837) });
    // A directory that claims 600 MB for the entry: refused before inflating.
    const bomb = zip.slice();
    const view = new DataView(bomb.buffer);
    const directory = bomb.findIndex((_, i) => view.getUint32(i, true) === 0x02014b50);
    view.setUint32(directory + 24, 600 * 1024 * 1024, true);
    const result = engine.parseFiles([
      file('data.zip', 'not a zip'),
      file('bomb.zip', bomb),
      file('cut.zip', zip.subarray(0, zip.length - 30)),
      file('after.837', k837),
    ]);
    expect(summary(result)).toEqual([
      'error data.zip: Could not open zip: invalid zip data',
      'error bomb.zip: Could not open zip: entry a.837 is larger than 512 MB uncompressed',
      'error cut.zip: Could not open zip: invalid zip data',
      '837 after.837',
    ]);
  });

  it('decodes windows-1252, sniffs types and numbers every parsed file', () => {
    const latin = Uint8Array.from(
      [...x12('ST*837*0001', 'NM1*IL*1*JOS\xC9*MAR\xCDA', 'CLM*P1*10', 'SE*4*0001')].map((c) => c.charCodeAt(0)),
    );
    const result = engine.parseFiles([
      file('fatal.835', 'xST*835*1~ST*999*2~SE*2*2~'),
      file('latin.837', latin),
      file('pm.csv', 'Name,DOS\r\ncaf\u00e9,2024-03-01\r\n'),
      file('pipes.txt', 'a|b|c\n'),
      file('one-line.csv', 'a,b,c'),
      file('270.x12', x12('ST*270*1', 'SE*2*1')),
    ]);
    expect(summary(result)).toEqual([
      'error fatal.835: No 835 transaction sets found. Is this a different X12 type (e.g. 837 or 999)?',
      '837 latin.837',
      'csv pm.csv',
      'error pipes.txt: Not recognized as an 835, 837, 277CA, 999 or CSV file.',
      'error one-line.csv: Not recognized as an 835, 837, 277CA, 999 or CSV file.',
      'error 270.x12: Not recognized as an 835, 837, 277CA, 999 or CSV file.',
    ]);
    const [fatal, latinEntry, csv] = result;
    if (latinEntry?.type !== '837' || csv?.type !== 'csv' || fatal?.type !== 'error') throw new Error('unexpected');
    // The failed 835 took a number all the same.
    const number = (id: string) => Number(id.slice(1));
    expect(latinEntry.file.claims[0]!.patient).toMatchObject({ last: 'JOSÉ', first: 'MARÍA' });
    expect(latinEntry.text).toContain('JOSÉ');
    expect(csv.rows).toEqual([['Name', 'DOS'], ['café', '2024-03-01']]);
    const next = engine.parseFiles([file('n.837', k837)])[0];
    if (next?.type !== '837') throw new Error('unexpected');
    expect(number(next.file.id)).toBe(number(latinEntry.file.id) + 1);
    expect(engine.parseFiles([])).toEqual([]);
  });
});

describe('the store adopts what the batch parsed', () => {
  it('keeps X12 files and mapped CSV files by handle', () => {
    const demo = engine.buildDemoFiles('2024-06-15');
    const entries = engine.parseFiles(demo.files.map((f) => file(f.name, f.text)));
    const adopted = entries.map((e) => {
      if (e.type === 'csv' || e.type === 'error') throw new Error(`unexpected ${e.type}`);
      return engine.adoptEntry(e);
    });
    // The same records, under the same ids, without segments.
    expect(adopted.map((a) => a.file)).toEqual(entries.map((e) => ('file' in e ? e.file : null)));
    expect(new Set(adopted.map((a) => a.handle)).size).toBe(4);
    const csv = engine.adoptCsv([['DOS', 'CPT', 'Charge'], ['2024-03-01', '99213', '10']], { dos: 0, cpt: 1, charge: 2 }, 'pm.csv');
    expect(csv.file).toMatchObject({ kind: 'CSV', name: 'pm.csv' });
    expect(csv.file.id).toMatch(/^csv\d+$/);
    expect(engine.releaseFile(csv.handle)).toBe(true);
    expect(engine.releaseFile(csv.handle)).toBe(false);
    expect(() => engine.adoptFile('837', 'not x12', 'x', 's1')).toThrowError(
      expect.objectContaining({ name: 'X12FatalError' }),
    );
    engine.clearStore();
    expect(engine.releaseFile(adopted[0]!.handle)).toBe(false);
  });
});

describe.skipIf(!existsSync(corpus))('the sample corpus through the engine', () => {
  it('gives every file an entry of its kind', () => {
    const paths: string[] = [];
    const walk = (dir: string) => {
      for (const name of readdirSync(dir)) {
        const path = join(dir, name);
        if (statSync(path).isDirectory()) walk(path);
        else if (!/\.(md|tsv)$/.test(name)) paths.push(path);
      }
    };
    walk(corpus);
    const entries = engine.parseFiles(paths.map((p) => file(relative(corpus, p), new Uint8Array(readFileSync(p)))));
    expect(entries).toHaveLength(paths.length);
    for (const entry of entries) {
      const name = 'file' in entry ? entry.file.name : entry.name;
      const folder = name.split('/')[0]!;
      if (name === '837P/neg-utf16le-truncated.txt') {
        expect(entry).toMatchObject({ type: 'error', message: 'Not recognized as an 835, 837, 277CA, 999 or CSV file.' });
      } else if (folder === '835') {
        expect(entry.type, name).toBe('835');
      } else if (folder.startsWith('837')) {
        expect(entry.type, name).toBe('837');
        if (entry.type === '837') expect(entry.file.kind, name).toBe(folder);
      } else {
        expect(entry.type, name).toBe('ack');
        if (entry.type === 'ack') expect(entry.file.kind, name).toBe(folder);
      }
    }
  });
});
