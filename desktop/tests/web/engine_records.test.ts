// Every record the engine writes against the TypeScript type the page reads it
// as: the types are read from the table of engine calls with the TypeScript
// compiler, and every JSON answer (the stored answers both builds are checked
// against, and the WebAssembly engine's own answers over the fixtures) must
// have exactly the keys of its type, each value of the kind the type says. A
// key renamed, added or dropped on one side only fails here.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { beforeAll, describe, expect, it } from 'vitest';
import { loadEngine, type AnalysisOptions, type Engine } from '../../src/engine/facade';
import type { JsonEntry } from '../../src/engine/facade/calls';

const tablePath = fileURLToPath(new URL('../../src/engine/facade/calls.ts', import.meta.url));
const fixture = (name: string) => readFileSync(fileURLToPath(new URL(`../fixtures/${name}`, import.meta.url)), 'utf8');

// The table's types, as the compiler sees them.
const program = ts.createProgram([tablePath], {
  strict: true,
  target: ts.ScriptTarget.ES2022,
  module: ts.ModuleKind.ESNext,
  moduleResolution: ts.ModuleResolutionKind.Bundler,
  noEmit: true,
  skipLibCheck: true,
  types: [],
});
const checker = program.getTypeChecker();
const tableModule = checker.getSymbolAtLocation(program.getSourceFile(tablePath)!)!;
const tableType = (name: string) => checker.getDeclaredTypeOfSymbol(checker.getExportsOfModule(tableModule).find((s) => s.name === name)!);
const entriesOf = (name: string) => checker.getPropertiesOfType(tableType(name)).map((p) => p.name);
const jsonEntries = entriesOf('JsonCalls');

function answerType(entry: string): ts.Type {
  const call = tableType('JsonCalls').getProperty(entry);
  if (!call) throw new Error(`the table of calls has no JSON entry ${entry}`);
  return checker.getTypeOfSymbol(checker.getTypeOfSymbol(call).getProperty('answer')!);
}

/** The records (object types) met in an answer, by name. */
const seenRecords = new Set<string>();

/** Every record that an answer of the type may hold, by name. */
function recordsIn(type: ts.Type, found = new Set<string>()): Set<string> {
  if (type.isUnion()) for (const member of type.types) recordsIn(member, found);
  else if (checker.isArrayType(type) || checker.isTupleType(type))
    for (const item of checker.getTypeArguments(type as ts.TypeReference)) recordsIn(item, found);
  else if (type.flags & (ts.TypeFlags.Object | ts.TypeFlags.Intersection) && !found.has(show(type))) {
    found.add(show(type));
    for (const prop of type.getProperties()) recordsIn(checker.getTypeOfSymbol(prop), found);
    const rest = checker.getIndexTypeOfType(type, ts.IndexKind.String);
    if (rest) recordsIn(rest, found);
  }
  return found;
}

const kindOf = (value: unknown) => (value === null ? 'null' : Array.isArray(value) ? 'array' : typeof value);
const show = (type: ts.Type) => checker.typeToString(type);

/**
 * Where the value differs from the type: each difference as "<path>: <what>".
 * The records the value holds are added to `seen`.
 */
function differences(value: unknown, type: ts.Type, path: string, seen: Set<string> = seenRecords): string[] {
  const f = type.flags;
  if (f & (ts.TypeFlags.Any | ts.TypeFlags.Unknown)) return [];
  if (type.isUnion()) {
    const members = type.types.filter((t) => !(t.flags & ts.TypeFlags.Undefined));
    let closest: string[] | undefined;
    for (const member of members) {
      const inMember = new Set<string>();
      const found = differences(value, member, path, inMember);
      if (!found.length) {
        for (const record of inMember) seen.add(record);
        return [];
      }
      // An object that fits no member is reported against the one it comes closest to.
      if (member.flags & ts.TypeFlags.Object && kindOf(value) === 'object' && (!closest || found.length < closest.length))
        closest = found;
    }
    return closest ?? [`${path}: ${JSON.stringify(value)?.slice(0, 60)} is not ${show(type)}`];
  }
  const wrong = [`${path}: ${kindOf(value)} ${JSON.stringify(value)?.slice(0, 60)} is not ${show(type)}`];
  if (f & ts.TypeFlags.Null) return value === null ? [] : wrong;
  if (type.isStringLiteral() || type.isNumberLiteral()) return value === type.value ? [] : wrong;
  if (f & ts.TypeFlags.BooleanLiteral) return value === (show(type) === 'true') ? [] : wrong;
  if (f & (ts.TypeFlags.String | ts.TypeFlags.TemplateLiteral)) return typeof value === 'string' ? [] : wrong;
  if (f & ts.TypeFlags.Number) return typeof value === 'number' ? [] : wrong;
  if (f & ts.TypeFlags.Boolean) return typeof value === 'boolean' ? [] : wrong;
  if (checker.isArrayType(type) || checker.isTupleType(type)) {
    if (!Array.isArray(value)) return wrong;
    const items = checker.getTypeArguments(type as ts.TypeReference);
    return value.flatMap((item, i) => differences(item, checker.isTupleType(type) ? items[i]! : items[0]!, `${path}[${i}]`, seen));
  }
  if (f & (ts.TypeFlags.Object | ts.TypeFlags.Intersection)) {
    if (kindOf(value) !== 'object') return wrong;
    seen.add(show(type));
    const record = value as Record<string, unknown>;
    const found: string[] = [];
    const byKey = (type as ts.Type).getProperties();
    const rest = checker.getIndexTypeOfType(type, ts.IndexKind.String);
    for (const prop of byKey) {
      if (!(prop.name in record)) {
        if (!(prop.flags & ts.SymbolFlags.Optional)) found.push(`${path}: key ${prop.name} is missing`);
        continue;
      }
      found.push(...differences(record[prop.name], checker.getTypeOfSymbol(prop), `${path}.${prop.name}`, seen));
    }
    for (const key of Object.keys(record)) {
      if (byKey.some((p) => p.name === key)) continue;
      if (rest) found.push(...differences(record[key], rest, `${path}[${JSON.stringify(key)}]`, seen));
      else found.push(`${path}: key ${key} is not in ${show(type)}`);
    }
    return found;
  }
  throw new Error(`${path}: the check does not know the type ${show(type)}`);
}

/** Entries whose answers were checked. */
const checked = new Set<string>();
/** The answer's differences from its entry's type, each named with where the answer came from. */
function check(entry: string, answer: unknown, where: string): string[] {
  checked.add(entry);
  return differences(answer, answerType(entry), entry).map((difference) => `${difference} (${where})`);
}

describe('the table of engine calls', () => {
  it('names every entry the engine exports, and no other', async () => {
    const engine = await loadEngine();
    const plumbing = ['response_status', 'response_data', 'response_size', 'response_free', 'alloc', 'free'];
    const exported = Object.keys(engine.core.module)
      .filter((name) => name.startsWith('_qv_'))
      .map((name) => name.slice(4))
      .filter((name) => !plumbing.includes(name));
    const table = [...jsonEntries, ...entriesOf('ByteCalls'), ...entriesOf('TextCalls')];
    expect(table.sort()).toEqual(exported.sort());
  });

  it('finds a key renamed on one side only', () => {
    const analysis = JSON.parse(fixture('analysis/fixtures_golden.json')) as { items: Record<string, unknown>[] };
    const { recoverable, ...item } = analysis.items[0]!;
    const renamed = { ...analysis, items: [{ ...item, recoverableCents: recoverable }] };
    expect(differences(renamed, answerType('analyze'), 'analyze', new Set())).toEqual([
      'analyze.items[0]: key recoverable is missing',
      'analyze.items[0]: key recoverableCents is not in RecoveryItem',
    ]);
    expect(differences({ ...analysis, lines: 'none' }, answerType('analyze'), 'analyze', new Set())).toHaveLength(1);
  });
});

describe('every record the engine writes has the keys and kinds of its type', () => {
  it('in the stored answers that both builds are checked against', () => {
    const found: string[] = [];
    for (const name of ['fixtures_golden.json', 'sample_golden.json'])
      found.push(...check('analyze', JSON.parse(fixture(`analysis/${name}`)), name));
    const { deposits, depositMatch, ...analysis } = JSON.parse(fixture('analysis/recovery_golden.json')) as Record<string, unknown>;
    found.push(
      ...check('analyze', analysis, 'recovery_golden.json'),
      ...check('parse_bank_file', deposits, 'recovery_golden.json'),
      ...check('match_deposits', depositMatch, 'recovery_golden.json'),
    );
    for (const [scenarioFile, goldenFile] of [
      ['views/scenario.json', 'views/views_golden.json'],
      ['views/payments_scenario.json', 'views/payments_golden.json'],
    ] as const) {
      const { scenarios } = JSON.parse(fixture(scenarioFile)) as { scenarios: { name: string; calls: { entry: string }[] }[] };
      const golden = JSON.parse(fixture(goldenFile)) as Record<string, string[]>;
      for (const { name, calls } of scenarios)
        calls.forEach(({ entry }, i) => found.push(...check(entry, JSON.parse(golden[name]![i]!), `${goldenFile} ${name} #${i}`)));
    }
    expect(found).toEqual([]);
  });

  describe('in the WebAssembly engine\'s answers over the fixtures', () => {
    let engine: Engine;
    const answers: [entry: string, answer: unknown][] = [];

    beforeAll(async () => {
      engine = await loadEngine();
      const core = engine.core;
      const json = core.json;
      const call = json as (this: typeof core, entry: string, ...input: unknown[]) => unknown;
      core.json = function (this: typeof core, entry: string, ...input: unknown[]) {
        const answer = call.call(this, entry, ...input);
        answers.push([entry, answer]);
        return answer;
      } as typeof json;
      try {
        await exercise(engine);
      } finally {
        core.json = json;
        engine.clearStore();
      }
    });

    it('answer as their types say', () => {
      expect(answers.flatMap(([entry, answer]) => check(entry, answer, 'WebAssembly'))).toEqual([]);
    });

    it('leaves no entry that answers JSON, and no record of theirs, unchecked', () => {
      expect(jsonEntries.filter((entry) => !checked.has(entry))).toEqual([]);
      const records = new Set(jsonEntries.flatMap((entry) => [...recordsIn(answerType(entry))]));
      expect([...records].filter((record) => !seenRecords.has(record))).toEqual([]);
    });
  });
});

/** Calls every entry that answers JSON, through the facade where it has the call. */
async function exercise(engine: Engine) {
  const { core } = engine;
  const text = (name: string) => fixture(name);
  const bytes = (name: string) => new TextEncoder().encode(text(name));

  engine.detectDelimiters(text('analysis/acme.835'));
  engine.tokenizeX12(text('views/no_envelope.835'));
  engine.parseMoney('$1,210.50');
  engine.formatCents(-12345, { sign: true });
  engine.sniffFileType(text('analysis/claims.837'));
  engine.parse835(text('exports/edge.835'), 'edge.835', { fileId: 'r9' });
  core.json('parse835_counts', { name: 'acme.835', fileId: 'r1' }, text('analysis/acme.835'));
  engine.parse837(text('analysis/claims.837'), 'claims.837');
  engine.parseAck(text('recovery/acks.277'), 'acks.277');
  engine.parseAck(text('recovery/acks.999'), 'acks.999');
  engine.parseFiles([
    { name: 'acme.835', buffer: bytes('analysis/acme.835') },
    { name: 'acks.999', buffer: bytes('recovery/acks.999') },
    { name: 'claims.csv', buffer: bytes('pm_csv/simplepractice_claims.csv') },
    { name: 'note.txt', buffer: new TextEncoder().encode('not a claim file') },
  ]);
  core.json('parse_files', { files: [{ name: 'acme.835', size: bytes('analysis/acme.835').byteLength }] }, bytes('analysis/acme.835'));
  core.json('parse_files_release');
  engine.warmUp(1);
  engine.intakeDemoFiles('2026-03-15');
  engine.intakeFiles([
    { name: 'acks.277', buffer: bytes('recovery/acks.277') },
    { name: 'claims.csv', buffer: bytes('pm_csv/simplepractice_claims.csv') },
    { name: 'note.txt', buffer: new TextEncoder().encode('not a claim file') },
  ]);
  engine.clearStore();

  engine.lookupCarc('45');
  engine.lookupCarc('ZZZ');
  engine.lookupRarc('M20');
  engine.codeTables();

  const csv = text('pm_csv/tebra_charges.csv').replace(/^\uFEFF/, '');
  const rows = csv.trim().split('\n').map((line) => line.split(/,(?=(?:[^"]*"[^"]*")*[^"]*$)/).map((cell) => cell.replace(/^"|"$/g, '')));
  const header = rows[0]!;
  core.json('csv_catalog');
  engine.normalizeHeader(' Claim  Number ');
  engine.normalizeCsvDate('03/04/2024');
  const mapping = engine.autoMapColumns(header);
  const template = engine.makeCsvTemplate('Tebra', 'Tebra', header, mapping, 'tpl1');
  engine.applyCsvTemplate(header, template);
  engine.bestCsvTemplate(header, [template]);
  engine.importCsvTemplates(text('pm_csv/templates.json'));
  engine.csvToSubmissionFile(rows, mapping, 'tebra.csv');
  engine.intakeCsv(rows, mapping, 'tebra.csv');
  engine.intakeCsv([['DOS', 'CPT', 'Charge'], ['29.11.2026', '99213', '10']], { dos: 0, cpt: 1, charge: 2 }, 'pm_mixed.csv');
  const ledger = [['DOS', 'Type', 'CPT', 'Amount'], ['2026-11-02', 'Charge', '99213', '10'], ['2026-11-03', 'Transfer', '99213', '10'], ['', '', 'Total', '10']];
  engine.csvRowsLeftOut(ledger, { dos: 0, rowType: 1, cpt: 2, charge: 3 });
  engine.intakeCsv(ledger, { dos: 0, rowType: 1, cpt: 2, charge: 3 }, 'ledger.csv');
  const csvFile = engine.adoptCsv(rows, mapping, 'tebra.csv', 'csv1');

  const r1 = engine.adoptFile('835', text('recovery/remit.835'), 'remit.835', 'r1');
  const r2 = engine.adoptFile('835', text('analysis/medicare.835'), 'medicare.835', 'r2');
  const s1 = engine.adoptFile('837', text('recovery/claims.837'), 'claims.837', 's1');
  const a1 = engine.adoptFile('ack', text('recovery/acks.277'), 'acks.277', 'a1');
  const a2 = engine.adoptFile('ack', text('recovery/acks.999'), 'acks.999', 'a2');
  const remits = [r1.handle, r2.handle];
  const subs = [s1.handle, csvFile.handle];
  const acks = [a1.handle, a2.handle];

  const options: AnalysisOptions = { today: '2026-03-01' };
  engine.analyze({ remits, submissions: subs, acks }, options);
  const kept = engine.analyzeKeep({ remits, submissions: subs, acks }, options);
  const analysis = kept.handle;
  engine.parseFeeScheduleCsv('Payer,CPT,Mod,Allowed\nBlue,99214,,$120.50\nBlue,,,5\nBlue,99214,,$121.00\nTOTAL,,,241.50\n');
  const fees = engine.keepFeeSchedule(JSON.stringify([{ id: 'fs-1', payerPattern: 'Blue', procedure: '99214', allowedCents: 12050 }]));
  engine.analyze({ remits, submissions: subs, acks }, { ...options, feeScheduleKey: fees.key });
  // The same claims in a second claim file: copies, each claim counted once.
  const again = engine.adoptFile('837', text('recovery/claims.837'), 'claims-again.837', 's2');
  engine.analyze({ remits, submissions: [s1.handle, again.handle] }, options);
  engine.mpfsPrice('99213');
  engine.mpfsPrice('00000');
  engine.analysisTables();
  engine.anomalyClaimId(analysis);

  const deposits = engine.parseBankFile(text('recovery/bank.bai2'), 'bank.bai2');
  engine.parseBai2(text('recovery/bank.bai2'), 'bank.bai2');
  engine.readBankFile('Date,Description,Amount\n29.11.2026,ACH,10.00\n03/02/2026,ACH,1.00 CR\n', 'bank.csv');
  engine.readBankFile('03/02/2026,ACH,1.00\n', 'bank.csv');
  engine.parseBankCsv('Date,Description,Amount\n03/02/2026,HCCLAIMPMT TRN*1*12345,100.00\n', 'bank.csv');
  engine.normalizeBankDate('03/02/2026');
  engine.normalizeRef(' 00123-45 ');
  engine.extractTrace('TRN*1*12345*1');
  engine.matchDeposits(remits, deposits);

  engine.normalizeTin('12-3456789');
  engine.paymentTinKey({ payee: { tin: '12-3456789', npi: '' } } as Parameters<Engine['paymentTinKey']>[0]);
  engine.filterByTin(remits, subs, '', { includeUnknownTin: true });
  const links = engine.linkAcks([s1.handle], acks);
  engine.idDigitsMatch('A-123', '123');
  for (const link of Object.values(links)) {
    engine.ackCodeLabel(link);
    engine.ackRejectionText(link);
  }

  engine.resetRedactor(true, remits, subs);
  const redactor = engine.redactor;
  core.json('redactor_enabled');
  redactor.token('pcn', 'P123');
  redactor.name('DOE', 'JANE');
  redactor.displayName('DOE', 'JANE');
  redactor.patientKeyDisplay('DOE|JANE');
  redactor.redactSegment(['NM1', 'QC', '1', 'DOE', 'JANE'], ':');
  engine.segmentViews(r1.handle, 0, 5);
  engine.rawSegmentText(r1.handle);

  engine.setWorkItems({});
  engine.setWorkItem('k', { status: 'confirmed', confirmedCents: 100, updatedAt: '2026-03-01T00:00:00.000Z' });
  engine.workSummary(analysis);
  const window = engine.queueWindow({ analysis, count: 5 });
  engine.prepareQueueSearch(analysis);
  engine.queuePayers(analysis);
  const page = engine.claimsPage({ analysis, count: 5 });
  engine.claimDetail(analysis, page.rows[0]?.id ?? '');
  engine.claimDetail(analysis, 'no such claim');
  engine.paymentCards({ remits, count: 5 });
  engine.fileNotes(remits);
  engine.bankTieOut(remits, deposits);
  engine.promptPayWindow(analysis);
  engine.trendMonths(analysis, '2026-03-01');

  engine.exportColumnCatalog();
  engine.presetExportLayouts();
  engine.makeExportLayout('l1', 'Claims', 'claims', ['pcn']);
  await engine.exportWorkbookXlsx({ remits, analysis }, '2026-03-01T00:00:00.000Z');
  const item = window.rows[0];
  if (item) engine.composeAppealLetter({ remits, analysis }, item.id, { name: 'Clinic', tin: '' }, '2026-03-01T00:00:00.000Z');
  engine.releaseFile(r2.handle);
}
