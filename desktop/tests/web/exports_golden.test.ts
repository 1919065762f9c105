// The export writers through the WebAssembly build: every export of the sample
// data and of the export fixtures, as fixtures/exports/samples.json lists them,
// must equal the files the native build stored (spreadsheet and word-processing
// packages compared part by part after inflating: the builds deflate with
// different codecs, and the page's workbook is deflated outside the engine;
// every other file byte for byte).
import { readFileSync, readdirSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { unzipSync } from 'fflate';
import { afterEach, describe, expect, it } from 'vitest';
import { loadEngine, type ExportLayout, type ExportTarget, type WorkItemMap } from '../../src/engine/facade';

const engine = await loadEngine();
const dir = fileURLToPath(new URL('../fixtures/exports/', import.meta.url));
const readText = (path: string) => readFileSync(dir + path, 'utf8');

interface ExportSet {
  demo?: boolean;
  today: string;
  remits?: string[];
  submissions?: string[];
  acks?: string[];
  letterItems?: string[];
  eobClaims?: string[];
  workItems?: WorkItemMap;
}
interface Manifest {
  now: string;
  workspace: { name: string; tin: string };
  sets: Record<string, ExportSet>;
  claimsLayout: { id: string; name: string; target: ExportTarget };
  runs: { name: string; set: string; masking: boolean; exports: string[] }[];
}
const manifest = JSON.parse(readText('samples.json')) as Manifest;
const baseName = (path: string) => path.slice(path.lastIndexOf('/') + 1);
const slug = (id: string) => id.replaceAll(':', '-');

/** Loads a set as the page does: adopt, reset and seed the redactor, keep the analysis. */
function load(set: ExportSet, masking: boolean) {
  const remits: number[] = [];
  const submissions: number[] = [];
  const acks: number[] = [];
  if (set.demo) {
    for (const file of engine.buildDemoFiles(set.today).files) {
      if (file.name.endsWith('.837')) submissions.push(engine.adoptFile('837', file.text, file.name, 's1').handle);
      else remits.push(engine.adoptFile('835', file.text, file.name, `r${remits.length + 1}`).handle);
    }
  }
  for (const path of set.remits ?? [])
    remits.push(engine.adoptFile('835', readText(path), baseName(path), `r${remits.length + 1}`).handle);
  for (const path of set.submissions ?? [])
    submissions.push(engine.adoptFile('837', readText(path), baseName(path), `s${submissions.length + 1}`).handle);
  for (const path of set.acks ?? [])
    acks.push(engine.adoptFile('ack', readText(path), baseName(path), `a${acks.length + 1}`).handle);
  engine.resetRedactor(masking, remits, submissions);
  const { handle } = engine.analyzeKeep({ remits, submissions, acks }, { today: set.today });
  return { remits, analysis: handle };
}

async function exportsOf(run: Manifest['runs'][number]): Promise<[string, Uint8Array][]> {
  const set = manifest.sets[run.set]!;
  const source = load(set, run.masking);
  const { workspace, now } = manifest;
  const out: [string, Uint8Array][] = [];
  for (const kind of run.exports) {
    if (kind === 'workbook') out.push([`${run.name}.xlsx`, await engine.exportWorkbookXlsx(source, manifest.now)]);
    if (kind === 'lines') out.push([`${run.name}_lines.csv`, engine.exportServiceLinesCsv(source)]);
    if (kind === 'layouts') {
      const { id, name, target } = manifest.claimsLayout;
      const layouts: ExportLayout[] = [...engine.presetExportLayouts(), engine.makeExportLayout(id, name, target)];
      for (const layout of layouts) out.push([`${run.name}_${layout.id}.csv`, engine.exportLayoutCsv(layout, source)]);
    }
    if (kind === 'deadlines') out.push([`${run.name}_deadlines.ics`, engine.exportDeadlinesIcs(source, manifest.now)]);
    if (kind === 'quickbooks') {
      out.push([`${run.name}_qbo_deposits.csv`, engine.exportQboDepositsCsv(source)]);
      out.push([`${run.name}_quickbooks.iif`, engine.exportQuickbooksIif(source)]);
    }
    if (kind === 'report')
      out.push([`${run.name}_monthly_report.pdf`, engine.exportMonthlyReportPdf(source, workspace, set.workItems ?? {}, now)]);
    if (kind === 'letters') {
      for (const id of set.letterItems ?? []) {
        out.push([`${run.name}_appeal_${slug(id)}.pdf`, engine.appealLetterPdf(source, id, workspace, now)]);
        out.push([`${run.name}_appeal_${slug(id)}.docx`, engine.appealLetterDocx(source, id, workspace, now)]);
      }
    }
    if (kind === 'eobs') {
      for (const id of set.eobClaims ?? [])
        out.push([`${run.name}_eob_${slug(id)}.pdf`, engine.exportClaimEobPdf(source, id, now)]);
    }
  }
  return out;
}

const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
const parts = (bytes: Uint8Array) =>
  Object.entries(unzipSync(bytes)).map(([name, data]) => [name, decoder.decode(data)] as const);

afterEach(() => engine.clearStore());

describe('exports through the engine', () => {
  const golden = readdirSync(dir + 'golden').sort();
  const written: string[] = [];

  for (const run of manifest.runs) {
    it(`writes the stored files of ${run.name}`, async () => {
      for (const [name, content] of await exportsOf(run)) {
        written.push(name);
        const stored = readFileSync(`${dir}golden/${name}`);
        if (name.endsWith('.xlsx') || name.endsWith('.docx')) expect(parts(content), name).toEqual(parts(stored));
        // Everything else, texts with their byte-order mark included, byte for byte.
        else expect(Buffer.from(content).equals(stored), name).toBe(true);
      }
    });
  }

  it('covers every stored file', () => {
    expect(written.sort()).toEqual(golden);
  });
});
