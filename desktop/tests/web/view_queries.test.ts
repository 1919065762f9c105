// The views' queries through the WebAssembly build: the same answers as the
// native build byte for byte (each scenario file of fixtures/views), the
// records as their TypeScript types name them, and the work-item key the page
// computes.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { beforeAll, describe, expect, it } from 'vitest';
import {
  loadEngine,
  type AnalysisOptions,
  type ClaimDetail,
  type ClaimRow,
  type QueueRow,
  type WorkSummary,
} from '../../src/engine/facade';
import { workItemKey } from '../../src/app/workspaces';
import { adoptDemoFiles } from './demo_files';

const engine = await loadEngine();
const fixture = (path: string) => readFileSync(fileURLToPath(new URL(`../fixtures/${path}`, import.meta.url)), 'utf8');

interface Scenario {
  name: string;
  demo?: string;
  remits?: [string, string][];
  submissions?: [string, string][];
  options: string | AnalysisOptions;
  calls: { entry: string; args: Record<string, unknown> }[];
}

/** Adopts the scenario's files and keeps their analysis; the handles for the placeholders. */
function load(scenario: Scenario) {
  const { remits, submissions } = scenario.demo ? adoptDemoFiles(engine, scenario.demo) : { remits: [], submissions: [] };
  const base = (path: string) => path.slice(path.lastIndexOf('/') + 1);
  for (const [path, id] of scenario.remits ?? []) remits.push(engine.adoptFile('835', fixture(path), base(path), id).handle);
  for (const [path, id] of scenario.submissions ?? [])
    submissions.push(engine.adoptFile('837', fixture(path), base(path), id).handle);
  const options = typeof scenario.options === 'string' ? (JSON.parse(fixture(scenario.options)) as AnalysisOptions) : scenario.options;
  const { handle } = engine.analyzeKeep({ remits, submissions }, options);
  return { $analysis: handle, $remits: remits, $submissions: submissions } as Record<string, unknown>;
}

function bind(value: unknown, handles: Record<string, unknown>): unknown {
  if (typeof value === 'string' && value in handles) return handles[value];
  if (Array.isArray(value)) return value.map((v) => bind(v, handles));
  if (value && typeof value === 'object')
    return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, bind(v, handles)]));
  return value;
}

describe.each([
  ['views/scenario.json', 'views/views_golden.json'],
  ['views/payments_scenario.json', 'views/payments_golden.json'],
])('the views queries of %s', (scenarioFile, goldenFile) => {
  const scenarios = (JSON.parse(fixture(scenarioFile)) as { scenarios: Scenario[] }).scenarios;
  const golden = JSON.parse(fixture(goldenFile)) as Record<string, string[]>;

  it.each(scenarios.map((s) => [s.name, s] as const))('answer the %s as the native build does', (name, scenario) => {
    const handles = load(scenario);
    // The entries are named by the scenario, so the calls are not checked against the table of calls.
    const text = (engine.core.text as (entry: string, args: unknown) => string).bind(engine.core);
    const answers = scenario.calls.map((call) => text(call.entry, bind(call.args, handles)));
    expect(answers).toEqual(golden[name]);
  });
});

describe('the views records', () => {
  let analysis = 0;
  beforeAll(() => {
    engine.clearStore();
    const r1 = engine.adoptFile('835', fixture('analysis/acme.835'), 'acme.835', 'r1').handle;
    const s1 = engine.adoptFile('837', fixture('analysis/claims.837'), 'claims.837', 's1').handle;
    analysis = engine.analyzeKeep({ remits: [r1], submissions: [s1] }, JSON.parse(fixture('analysis/options.json'))).handle;
    engine.resetRedactor(false);
    engine.setWorkItems({});
  });

  it('are written with the keys of their types', () => {
    engine.setWorkItem('denial|ACME HEALTH PLAN|A103|97110|2026-01-08', {
      status: 'appealed',
      note: 'sent',
      confirmedCents: 7000,
      updatedAt: '2026-03-01T10:00:00.000Z',
    });
    const summary: WorkSummary = {
      openItems: 12,
      totals: { suspectedCents: 88118, confirmedCents: 7000, recoveredCents: 0, confirmedCount: 1, recoveredCount: 0 },
      dueSoon: { count: 1, critical: 0, atRisk: 16667 },
    };
    expect(engine.workSummary(analysis)).toEqual(summary);

    const row: QueueRow = {
      position: 1,
      id: 'denial:r1:t0:c3:l0',
      type: 'denial',
      payer: 'ACME HEALTH PLAN',
      pcn: 'A103',
      procedure: '97110',
      serviceDate: '2026-01-08',
      billed: 12000,
      paid: 0,
      allowed: 0,
      expected: 8000,
      recoverable: 8000,
      appealability: 1,
      deadline: '2026-04-11',
      daysLeft: 41,
      expired: false,
      urgency: 1,
      score: 8000,
      codes: ['CO-197', 'N54'],
      reason: 'Denied CO-197: Precertification/authorization/notification absent.',
      claimId: 'r1:t0:c3',
      lineId: 'r1:t0:c3:l0',
      paymentId: 'r1:t0',
      submittedId: null,
      ruleLabel: 'Custom: acme',
      evidenceTier: 'era_code',
      patient: 'LEE, A.',
      key: 'denial|ACME HEALTH PLAN|A103|97110|2026-01-08',
      status: 'appealed',
      work: { status: 'appealed', note: 'sent', confirmedCents: 7000, updatedAt: '2026-03-01T10:00:00.000Z' },
      advice: 'Request retro-authorization if the payer allows it, then appeal. Fix front-desk auth workflow.',
      explanations: [
        {
          code: 'CO-197',
          text: 'Precertification/authorization/notification absent',
          patientResponsibility: false,
          scenario: 'CORE Scenario 3: Prior Auth / Referral',
        },
        {
          code: 'N54',
          text: 'Claim information is inconsistent with the pre-certified or authorized services.',
          patientResponsibility: false,
        },
      ],
    };
    const window = engine.queueWindow({ analysis, status: 'appealed' });
    expect(window).toEqual({ total: 1, recoverable: 8000, rows: [row] });

    const claim: ClaimRow = {
      id: 'r1:t0:c3',
      pcn: 'A103',
      patient: 'LEE, ANN',
      payer: 'ACME HEALTH PLAN',
      status: '4',
      procedures: ['97110'],
      billed: 12000,
      paid: 0,
      patientResp: 0,
      balanced: true,
      balanceDiff: 0,
      classes: ['denial'],
    };
    expect(engine.claimsPage({ analysis, search: 'lee, ann' })).toEqual({ total: 1, rows: [claim] });

    const detail: ClaimDetail = {
      id: 'r1:t0:c3',
      fileName: 'acme.835',
      paymentId: 'r1:t0',
      pcn: 'A103',
      patient: 'LEE, ANN',
      memberId: 'MA103',
      payer: 'ACME HEALTH PLAN',
      icn: '',
      status: '4',
      renderingNpi: '2222222222',
      billed: 12000,
      paid: 0,
      patientResp: 0,
      balanced: true,
      balanceDiff: 0,
      adjustments: [],
      remarks: [],
      lines: [
        {
          id: 'r1:t0:c3:l0',
          procedure: '97110',
          modifiers: [],
          originalProcedure: '',
          serviceDate: '2026-01-08',
          units: '1',
          billed: 12000,
          allowed: null,
          paid: 0,
          balanced: true,
          balanceDiff: 0,
          adjustments: [
            {
              group: 'CO',
              carc: '197',
              amount: 12000,
              carcTitle: 'Precertification/authorization/notification absent',
              groupName: 'Contractual Obligation — provider write-off, cannot bill patient',
            },
          ],
          remarks: [{ code: 'N54', text: 'Claim information is inconsistent with the pre-certified or authorized services.' }],
          analysis: { cls: 'denial', reason: 'Denied CO-197: Precertification/authorization/notification absent.', submittedProcedure: '' },
        },
      ],
      segmentStart: 32,
      segmentEnd: 38,
      masked: false,
      segments: [
        { index: 32, text: 'CLP*A103*4*120.00*0.00*0.00*12**11*1~' },
        { index: 33, text: 'NM1*QC*1*LEE*ANN****MI*MA103~' },
        { index: 34, text: 'NM1*82*1*CLINICIAN*EXAMPLE****XX*2222222222~' },
        { index: 35, text: 'SVC*HC:97110*120.00*0.00**1~' },
        { index: 36, text: 'DTM*472*20260108~' },
        { index: 37, text: 'CAS*CO*197*120.00~' },
        { index: 38, text: 'LQ*HE*N54~' },
      ],
    };
    expect(engine.claimDetail(analysis, 'r1:t0:c3')).toEqual(detail);
    expect(engine.claimDetail(analysis, 'r1:t0:c99')).toBeNull();
  });

  it('refuses ill-formed queries and work items by name', () => {
    const refused = (call: () => unknown, message: string) =>
      expect(call).toThrowError(expect.objectContaining({ name: 'ArgumentError', message }));
    refused(() => engine.queueWindow({ analysis: 99999 }), 'no analysis is held under handle 99999');
    refused(() => engine.queueWindow({ analysis, status: 'done' as never }), 'unknown work status done');
    refused(() => engine.queueWindow({ analysis, type: 'refund' as never }), 'unknown item type refund');
    refused(() => engine.queueWindow({ analysis, offset: -1 }), 'argument offset must be a whole number from 0');
    refused(() => engine.claimsPage({ analysis, count: 2.5 }), 'argument count must be a whole number from 0');
    refused(() => engine.claimsPage({ analysis, outcome: 'lost' as never }), 'unknown outcome lost');
    refused(
      () => engine.setWorkItems({ k: { status: 'done' as never, updatedAt: '' } }),
      'items["k"].status must be one of todo, confirmed, appealed, rebilled, written_off, recovered',
    );
    for (const recoveredCents of [12.5, 1e300, -1e19])
      refused(
        () => engine.setWorkItem('k', { status: 'todo', recoveredCents, updatedAt: '' }),
        'item.recoveredCents must be a whole number of cents',
      );
  });
});

describe('the work-item key', () => {
  it('is the same in the engine and in the page\'s workspace model for every item of the sample data', () => {
    engine.clearStore();
    const today = '2026-03-15';
    const { remits, submissions } = adoptDemoFiles(engine, today);
    const { items } = engine.analyze({ remits, submissions }, { today });
    const { handle } = engine.analyzeKeep({ remits, submissions }, { today });
    const rows = engine.queueWindow({ analysis: handle, status: 'all', count: items.length }).rows;
    expect(rows.map((r) => r.id)).toEqual(items.map((i) => i.id));
    expect(rows.map((r) => r.key)).toEqual(items.map(workItemKey));
  });
});
