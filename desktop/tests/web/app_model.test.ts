// The application's model with the engine in process: export file names, the
// intake (routing, the parsing count, failures as error lines, the sample data
// replaced), the derived values (each step only when its inputs change), and
// the texts of the toolbar and the toast.
import { describe, expect, it } from 'vitest';
import { connectEngine } from '../../src/engine/worker/async_engine';
import type { AppCore } from '../../src/app/app_core';
import { stateUpdater } from '../../src/app/app_core';
import { Deriver, type Derived } from '../../src/app/derive';
import { createIntake } from '../../src/app/intake';
import { exportFileName, layoutSlug, pcnSlug } from '../../src/app/save_export';
import { clearAll, initialState, type AppState } from '../../src/app/state';
import { analysingText, claimCopiesLines, claimCopiesText, retakingText, toolbarCounts } from '../../src/app/Toolbar';
import { changedKeys } from '../../src/app/work_items';
import { incomingToast, takeInIncoming } from '../../src/app/use_app';
import { desktopMembers } from '../../src/app/bridge';
import type { QuorvaneIpc } from '../../src/app/ipc';
import type { WorkspaceDefaults } from '../../src/app/workspaces';
import type { FileSummary } from '../../src/engine/facade';
import { inputsOf } from './derive_inputs';

const { engine } = await connectEngine({ createWorker: () => undefined });
const defaults: WorkspaceDefaults = { mpfs: (await engine.analysisTables()).defaultMpfsSettings, exportLayouts: [] };
const k999 = 'ST*999*1~AK1*HC*1~AK2*837*1~IK5*R~AK9*R*1*1*0~SE*6*1~';
const demoFiles = async () => (await engine.buildDemoFiles('2024-06-15')).files.map((f) => new File([f.text], f.name));

function testCore() {
  const ref = { current: initialState(defaults) };
  const released: number[] = [];
  const parsingSeen: number[] = [];
  const core: AppCore = {
    get: () => ref.current,
    update: stateUpdater(ref, (s) => parsingSeen.push(s.parsing), (handles) => released.push(...handles)),
    engine: async () => engine,
    road: () => 'in-process',
    engineChanges: () => [],
    now: () => performance.now(),
  };
  return { core, state: () => ref.current, released, parsingSeen };
}

describe('export file names', () => {
  it.each([
    ['workbook', { masked: false }, 'quorvane_2026-01-31.xlsx'],
    ['workbook', { masked: true }, 'quorvane_2026-01-31_redacted.xlsx'],
    ['linesCsv', { masked: true }, 'quorvane_lines_2026-01-31_redacted.csv'],
    ['layoutCsv', { masked: false, layoutName: 'Q1 Posting (Acme)!' }, 'quorvane_q1_posting_acme_2026-01-31.csv'],
    ['layoutCsv', { masked: false, layoutName: '!!!' }, 'quorvane_export_2026-01-31.csv'],
    ['deadlines', { masked: true }, 'quorvane_deadlines_2026-01-31.ics'],
    ['monthlyReport', { masked: true }, 'quorvane_monthly_report_2026-01-31_redacted.pdf'],
    ['appealDocx', { masked: false, pcn: 'AB/12 3' }, 'quorvane_appeal_AB123.docx'],
    ['appealPdf', { masked: true, pcn: '' }, 'quorvane_appeal_claim.pdf'],
    ['claimExtract', { masked: true, pcn: 'PCN-4' }, 'quorvane_eob_PCN-4_redacted.pdf'],
    ['qboDeposits', { masked: true }, 'quorvane_qbo_deposits_2026-01-31.csv'],
    ['quickbooksIif', { masked: true }, 'quorvane_quickbooks_2026-01-31.iif'],
    ['rawX12', { masked: false }, 'quorvane_raw_original_2026-01-31.txt'],
    ['rawX12', { masked: true }, 'quorvane_raw_redacted_2026-01-31.txt'],
    ['vaultBundle', { masked: true }, 'quorvane_vault_2026-01-31.quorvane.json'],
    ['csvTemplates', { masked: true }, 'quorvane_csv_templates_2026-01-31.json'],
  ] as const)('names %s %o %s', (kind, naming, name) => {
    expect(exportFileName(kind, { ...naming, date: '2026-01-31' })).toBe(name);
  });

  it('cleans layout names and PCNs', () => {
    expect(layoutSlug('__A  b__')).toBe('a_b');
    expect(pcnSlug(undefined)).toBe('claim');
    expect(pcnSlug('é-1_x')).toBe('-1_x');
  });
});

describe('intake', () => {
  it('routes an 835, an 837, a 999 and a CSV of one batch, with one parse time', async () => {
    const { core, state } = testCore();
    const files = await demoFiles();
    await createIntake(core).intakeFiles([files[1]!, files[0]!, new File([k999], 'a.999'), new File(['Claim,DOS\nA1,2024-03-01\n'], 'pm.csv')]);
    const s = state();
    expect([s.remits.length, s.submissions.length, s.acks.length, s.pendingCsv.length]).toEqual([1, 1, 1, 1]);
    expect(s.pendingCsv[0]).toMatchObject({ name: 'pm.csv', rows: [['Claim', 'DOS'], ['A1', '2024-03-01']], matchedTemplateId: null });
    expect(s.parseMs).toEqual(expect.any(Number));
    expect(s.parsing).toBe(0);
    expect(s.networkSince).not.toBeNull();
  });

  it('keeps a file dropped twice twice, under two ids', async () => {
    const { core, state } = testCore();
    const intake = createIntake(core);
    const [, remit] = await demoFiles();
    await intake.intakeFiles([remit!]);
    await intake.intakeFiles([remit!]);
    expect(state().remits.map((f) => f.name)).toEqual([remit!.name, remit!.name]);
    expect(new Set(state().remits.map((f) => f.id)).size).toBe(2);
  });

  it('counts intakes in flight: overlapping ones end with the flag cleared once', async () => {
    const { core, state, parsingSeen } = testCore();
    const intake = createIntake(core);
    const files = await demoFiles();
    await Promise.all([intake.intakeFiles(files.slice(0, 2)), intake.intakeFiles(files.slice(2))]);
    expect(Math.max(...parsingSeen)).toBe(2);
    expect(state().parsing).toBe(0);
    expect(state().progress).toBeNull();
    expect(state().remits).toHaveLength(3);
  });

  it('turns a failed read or a failed batch into error lines for its files', async () => {
    const { core, state } = testCore();
    const unreadable = new File(['x'], 'locked.835');
    unreadable.arrayBuffer = () => Promise.reject(new Error('permission denied'));
    await createIntake(core).intakeFiles([unreadable, new File([k999], 'ok.999')]);
    expect(state().fileErrors).toEqual([{ name: 'locked.835', message: 'Could not read the file: permission denied' }]);
    expect(state().acks).toHaveLength(1);

    const failing = { ...core, engine: async () => ({ ...engine, intakeFiles: () => Promise.reject(new Error('out of memory')) }) } as AppCore;
    await createIntake(failing).intakeFiles([new File([k999], 'a.999'), new File([k999], 'b.999')]);
    expect(state().fileErrors.slice(1)).toEqual([
      { name: 'a.999', message: 'Parse failed: out of memory' },
      { name: 'b.999', message: 'Parse failed: out of memory' },
    ]);
    expect(state().parsing).toBe(0);
  });

  it('replaces the sample data with the files dropped during the demo, releasing its files', async () => {
    const { core, state, released } = testCore();
    const intake = createIntake(core);
    await intake.loadDemo();
    expect(state()).toMatchObject({ demo: true, tab: 'payments', tourStep: 1, tourDone: [1] });
    const demoHandles = [...state().remits, ...state().submissions].map((f) => f.handle);
    await intake.intakeFiles([new File([k999], 'a.999')]);
    expect(state()).toMatchObject({ demo: false, remits: [], submissions: [] });
    expect(state().acks.map((a) => a.name)).toEqual(['a.999']);
    expect(released.sort()).toEqual(demoHandles.sort());
  });

  it('"Clear all" keeps the workspaces, templates and mask; releases the files', async () => {
    const { core, state, released } = testCore();
    await createIntake(core).intakeFiles(await demoFiles());
    core.update((s): AppState => ({ ...s, mask: true, csvTemplates: [{ id: 't', name: 'T', pmSystem: '', headersByField: {}, createdAt: '' }], deposits: { default: [] } }));
    const held = state().remits.length + state().submissions.length;
    core.update(clearAll);
    expect(state()).toMatchObject({ remits: [], submissions: [], deposits: {}, mask: true, tab: 'dashboard', networkSince: null });
    expect(state().csvTemplates).toHaveLength(1);
    expect(state().workspaces).toHaveLength(1);
    expect(released).toHaveLength(held);
  });

  it('takes a batch from the shell past 200 files in runs, routed once; a dropped batch keeps the cap', async () => {
    const acks = (n: number) => Array.from({ length: n }, (_, i) => ({ name: `f${i}.999`, bytes: new TextEncoder().encode(k999) }));
    const { core, state } = testCore();
    const runs: number[] = [];
    const progress: string[] = [];
    const counting = {
      ...core,
      update: (change: (s: AppState) => AppState) => {
        core.update(change);
        const p = state().progress;
        if (p && progress.at(-1) !== `${p.done}/${p.total}`) progress.push(`${p.done}/${p.total}`);
      },
      engine: async () => ({
        ...engine,
        intakeFiles: (files: Parameters<typeof engine.intakeFiles>[0], onProgress?: Parameters<typeof engine.intakeFiles>[1]) => {
          runs.push(files.length);
          return engine.intakeFiles(files, onProgress);
        },
      }),
    } as AppCore;
    const routed: number[] = [];
    const watching = { ...counting, update: (change: (s: AppState) => AppState) => {
      const before = state().acks;
      counting.update(change);
      if (state().acks !== before) routed.push(state().acks.length);
    } } as AppCore;
    await createIntake(watching).intakeIncoming(acks(450));
    expect(runs).toEqual([200, 200, 50]);
    expect(routed).toEqual([450]);
    expect(state().acks.map((a) => a.name)).toEqual(acks(450).map((f) => f.name));
    expect(state().fileErrors).toEqual([]);
    expect(progress).toContain('200/450');
    expect(progress.at(-1)).toBe('450/450');
    expect(state()).toMatchObject({ parsing: 0, progress: null });

    runs.length = 0;
    await createIntake(counting).intakeFiles(acks(201).map((f) => new File([f.bytes], f.name)));
    expect(runs).toEqual([201]);
    expect(state().acks).toHaveLength(650);
    expect(state().fileErrors).toEqual([{ name: '1 more files', message: 'Only the first 200 files were read.' }]);
  });

  it('turns the files of runs parsed by an engine worker lost before the batch was routed into error lines', async () => {
    const { core, state } = testCore();
    let road: 'worker' | 'in-process' = 'worker';
    let calls = 0;
    const losing = {
      ...core,
      road: () => road,
      engine: async () => ({
        ...engine,
        intakeFiles: async (...args: Parameters<typeof engine.intakeFiles>) => {
          const answer = await engine.intakeFiles(...args);
          // The worker is given up after the first run; the second runs in process.
          if (++calls === 1) road = 'in-process';
          return answer;
        },
      }),
    } as AppCore;
    const files = Array.from({ length: 201 }, (_, i) => ({ name: `f${i}.999`, bytes: new TextEncoder().encode(k999) }));
    await createIntake(losing).intakeIncoming(files);
    expect(state().acks.map((a) => a.name)).toEqual(['f200.999']);
    expect(state().fileErrors).toHaveLength(200);
    expect(state().fileErrors[0]).toEqual({ name: 'f0.999', message: 'The engine worker stopped; load the file again.' });
  });

  it('lists a file the shell could not read in its words, and the toast names only what was read', async () => {
    const { core, state } = testCore();
    const remit = (await engine.buildDemoFiles('2024-06-15')).files.find((f) => f.name.endsWith('.835'))!;
    const shell: QuorvaneIpc = {
      async invoke(command, args) {
        if (command === 'take_incoming') {
          return [
            { path: '/in/gone.835', name: 'gone.835', source: 'open' },
            { path: '/in/good.835', name: 'good.835', source: 'open' },
          ];
        }
        if ((args as { path: string }).path === '/in/gone.835') throw 'No such file or directory (os error 2)';
        return new TextEncoder().encode(remit.text);
      },
      listen: async () => () => {},
    };
    desktopMembers(shell).onIncomingFiles!((batch) => takeInIncoming(batch, createIntake(core), core.update));
    await expect.poll(() => state().remits.length).toBe(1);
    await expect.poll(() => state().toast).toBe('Opened good.835');
    expect(state().fileErrors).toEqual([{ name: 'gone.835', message: 'No such file or directory (os error 2)' }]);
    expect(state().remits[0]!.name).toBe('good.835');
  });

  it('maps a CSV file by the template that fits its header', async () => {
    const { core, state } = testCore();
    const header = ['Claim #', 'Patient', 'DOS', 'CPT', 'Charge'];
    const mapping = await engine.autoMapColumns(header);
    const template = await engine.makeCsvTemplate('Our PM', 'Auto-detect', header, mapping, 'tpl-1');
    core.update((s) => ({ ...s, csvTemplates: [template] }));
    await createIntake(core).intakeFiles([new File([`${header.join(',')}\nA1,DOE,2024-03-01,99213,100\n`], 'pm.csv')]);
    expect(state().pendingCsv[0]).toMatchObject({ matchedTemplateId: 'tpl-1' });
  });
});

describe('derived values', () => {
  async function loaded() {
    const { core, state } = testCore();
    await createIntake(core).intakeFiles(await demoFiles());
    return state();
  }

  it('isolates, analyses and seeds the redactor; the mask alone re-seeds without analysing again', async () => {
    const s = await loaded();
    const published: Derived[] = [];
    const calls: string[] = [];
    const counted = <K extends 'filterByTin' | 'analyzeKeep' | 'resetRedactor'>(name: K) =>
      ((...args: Parameters<typeof engine[K]>) => {
        calls.push(name);
        return (engine[name] as (...a: typeof args) => unknown)(...args);
      }) as (typeof engine)[K];
    const counting = {
      ...engine,
      filterByTin: counted('filterByTin'),
      analyzeKeep: counted('analyzeKeep'),
      resetRedactor: counted('resetRedactor'),
    };
    const deriver = new Deriver(async () => counting, (d) => published.push(d));
    await deriver.request(inputsOf(s));
    const first = published.at(-1)!;
    expect(first.analysis?.summary.files).toBe(3);
    expect(first.remits.map((f) => f.sourceHandle)).toEqual(s.remits.map((f) => f.handle));
    expect(first.submittedClaims).toBe(59);
    expect(calls).toEqual(['filterByTin', 'analyzeKeep', 'resetRedactor']);

    calls.length = 0;
    await deriver.request(inputsOf(s, { mask: true }));
    expect(calls).toEqual(['resetRedactor']);
    expect(published.at(-1)!.analysis).toBe(first.analysis);
    expect(published.at(-1)!.redactor).toEqual({ enabled: true, epoch: first.redactor.epoch + 1 });
    const shown = published.at(-1)!.remits.slice(0, 2);
    const raw = new TextDecoder().decode(await engine.exportRawX12({ remits: shown.map((f) => f.handle) }));
    expect(raw.startsWith(`### ${s.remits[0]!.name}\nISA*`)).toBe(true);
    // One empty line between the files, none at the end.
    expect(raw.split('\n\n').map((block) => block.split('\n')[0])).toEqual(shown.map((f) => `### ${f.name}`));
    expect(raw.endsWith('\n')).toBe(false);

    calls.length = 0;
    await deriver.request(inputsOf(s, { mask: true, options: { today: '2024-06-15', ghostDays: 60 } }));
    expect(calls).toEqual(['analyzeKeep']);
  });

  it('builds on a run overtaken by newer inputs: the mask switched during the first analysis', async () => {
    const s = await loaded();
    const published: Derived[] = [];
    const deriver = new Deriver(async () => engine, (d) => published.push(d));
    const first = deriver.request(inputsOf(s));
    await deriver.request(inputsOf(s, { mask: true }));
    await first;
    expect(published).toHaveLength(1);
    expect(published[0]!.remits).toHaveLength(3);
    expect(published[0]!.analysis?.summary.files).toBe(3);
    expect(published[0]!.redactor.enabled).toBe(true);
  });

  it('analyses only the newest inputs when newer ones arrive while the files are isolated', async () => {
    const s = await loaded();
    const published: Derived[] = [];
    const calls: string[] = [];
    let later: (() => void) | null = null;
    const counting = {
      ...engine,
      filterByTin: async (...args: Parameters<typeof engine.filterByTin>) => {
        calls.push(`filterByTin ${args[0].length}`);
        const answer = await engine.filterByTin(...args);
        // Another batch is routed while the first isolation runs.
        later?.();
        later = null;
        return answer;
      },
      analyzeKeep: (...args: Parameters<typeof engine.analyzeKeep>) => {
        calls.push(`analyzeKeep ${args[0].remits.length}`);
        return engine.analyzeKeep(...args);
      },
    };
    const deriver = new Deriver(async () => counting, (d) => published.push(d));
    later = () => void deriver.request(inputsOf(s));
    await deriver.request(inputsOf(s, { remits: s.remits.slice(0, 1) }));
    expect(calls).toEqual(['filterByTin 1', 'filterByTin 3', 'analyzeKeep 3']);
    expect(published).toHaveLength(1);
    expect(published[0]!.analysis?.summary.files).toBe(3);
  });

  it('shows nothing of a workspace whose tax ID matches no file', async () => {
    const s = await loaded();
    const published: Derived[] = [];
    await new Deriver(async () => engine, (d) => published.push(d)).request(inputsOf(s, { tin: '00-0000000' }));
    expect(published.at(-1)).toMatchObject({ remits: [], submissions: [], analysis: null, error: null });
    expect(published.at(-1)!.counts.excludedRemitPayments).toBe(3);
  });

  it('keeps the files and reports the error when a step fails', async () => {
    const s = await loaded();
    const published: Derived[] = [];
    const failing = { ...engine, analyzeKeep: () => Promise.reject(new Error('analysis broke')) };
    await new Deriver(async () => failing, (d) => published.push(d)).request(inputsOf(s));
    expect(published.at(-1)).toMatchObject({ analysis: null, error: 'analysis broke' });
    expect(published.at(-1)!.remits).toHaveLength(3);
  });

  it('shows no files of earlier inputs when the isolation of new ones fails', async () => {
    const s = await loaded();
    const published: Derived[] = [];
    let failing = false;
    const isolating = {
      ...engine,
      filterByTin: (...args: Parameters<typeof engine.filterByTin>) =>
        failing ? Promise.reject(new Error('isolation broke')) : engine.filterByTin(...args),
    };
    const deriver = new Deriver(async () => isolating, (d) => published.push(d));
    await deriver.request(inputsOf(s));
    expect(published.at(-1)!.remits).toHaveLength(3);
    failing = true;
    await deriver.request(inputsOf(s, { remits: s.remits.slice(0, 1) }));
    expect(published.at(-1)).toMatchObject({ remits: [], submissions: [], submittedClaims: 0, analysis: null, error: 'isolation broke' });
  });
});

describe('work items in the engine', () => {
  it('sends only the entries that changed', () => {
    const a = { status: 'todo' as const, updatedAt: '' };
    const b = { status: 'written_off' as const, updatedAt: '' };
    expect(changedKeys({ x: a, y: a }, { x: a, y: b, z: a }).sort()).toEqual(['y', 'z']);
    expect(changedKeys({ x: a, y: a }, { x: a })).toEqual(['y']);
    expect(changedKeys({ x: a }, { x: a })).toEqual([]);
  });
});

describe('texts', () => {
  it('counts what the toolbar shows', () => {
    expect(toolbarCounts({ remitFiles: 1, payments: 2, claims: 3, submittedClaims: null, ackFiles: 0, parseMs: null })).toBe(
      '1 ERA file · 2 payments · 3 claims',
    );
    expect(toolbarCounts({ remitFiles: 3, payments: 3, claims: 54, submittedClaims: 59, ackFiles: 1, parseMs: 35 })).toBe(
      '3 ERA files · 3 payments · 54 claims · 59 submitted · 1 277CA/999 ack file · 35 ms',
    );
  });

  it('says which claims stand in more than one claim file, each counted once', () => {
    const copies = (files: string[], claims: number, replaced = 0, voided = 0) => ({ files, claims, replaced, voided });
    expect(claimCopiesText(copies(['a.837', 'b.csv'], 12))).toBe('12 claims appear in both a.837 and b.csv; each is counted once.');
    expect(claimCopiesText(copies(['a.837', 'b.csv', 'c.csv'], 1))).toBe('1 claim appears in a.837, b.csv and c.csv; it is counted once.');
    expect(claimCopiesText(copies(['a.837'], 2))).toBe('2 claims appear more than once in a.837; each is counted once.');
    expect(claimCopiesText(copies(['a.837', 'b.837'], 2, 1, 1))).toBe(
      '2 claims appear in both a.837 and b.837; each is counted once (1 replaced by a later claim, 1 voided).',
    );
    const months = Array.from({ length: 12 }, (_, i) => `claims-${String(i + 1).padStart(2, '0')}.837`);
    expect(claimCopiesText(copies([...months, 'ledger.csv'], 3))).toBe(
      '3 claims appear in claims-01.837, claims-02.837, claims-03.837 and 10 other files; each is counted once.',
    );
    // A year of monthly batches beside their ledger: three groups told, the others in one line.
    expect(claimCopiesLines(months.map((month, i) => copies([month, 'ledger.csv'], i + 1)))).toEqual([
      '1 claim appears in both claims-01.837 and ledger.csv; it is counted once.',
      '2 claims appear in both claims-02.837 and ledger.csv; each is counted once.',
      '3 claims appear in both claims-03.837 and ledger.csv; each is counted once.',
      '72 more claims appear in 9 other groups of claim files; each is counted once.',
    ]);
    expect(claimCopiesLines([copies(['a.837', 'b.csv'], 12)])).toEqual(['12 claims appear in both a.837 and b.csv; each is counted once.']);
  });

  it('tells what is under way in place of counts of nothing: the first analysis, and the files taken in again after a trap', () => {
    const files = (n: number) => Array.from({ length: n }, () => ({}) as FileSummary);
    const retaking = { parsing: 1, progress: null, remits: [], submissions: [], acks: [] };
    expect(retakingText(retaking)).toBe('Taking your files in again…');
    expect(retakingText({ ...retaking, progress: { done: 1, total: 3 } })).toBe('Taking your files in again… 1 of 3 files');
    expect(retakingText({ ...retaking, parsing: 0, remits: files(1), acks: files(1) })).toBe('Analysing the 2 files taken in again…');
    expect(analysingText({ remits: files(3), submissions: files(1), acks: [] })).toBe('Analysing 4 files…');
    expect(analysingText({ remits: [], submissions: files(1), acks: [] })).toBe('Analysing 1 file…');
  });

  it('says where a batch from the shell came from', () => {
    expect(incomingToast({ source: 'watch', names: ['a', 'b', 'c', 'd'] })).toBe('4 new files imported from your watch folder: a, b, c…');
    expect(incomingToast({ source: 'watch', names: ['a'] })).toBe('1 new file imported from your watch folder: a');
    expect(incomingToast({ source: 'open', names: ['a', 'b'] })).toBe('Opened a, b');
  });
});
