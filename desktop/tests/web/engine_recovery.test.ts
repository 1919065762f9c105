// The page after its engine traps, on both roads: the engine worker (each one
// an engine instance of its own, served over a MessageChannel as a module
// worker serves it) or the engine on the page's thread. A trap is a real one:
// the engine reads far outside its memory in the call the test names, and
// WebAssembly stops it with a RuntimeError. The page replaces the engine, takes
// the load in again (dropped files by their handles, the shell's by their
// paths, mapped CSV files by their rows) and analyses it; a second engine that
// traps too sets the files aside with one line, and nothing runs on by itself.
import { afterEach, describe, expect, it } from 'vitest';
import { connectEngine, type EngineConnection } from '../../src/engine/worker/async_engine';
import { engineServiceOf, serveEngine } from '../../src/engine/worker/engine_service';
import { createEngine, loadEngine, type CsvColumnMapping } from '../../src/engine/facade';
import { EngineCore } from '../../src/engine/facade/core';
import { appCoreOver, followEngineLoss } from '../../src/app/app_core';
import { Deriver, emptyDerived, stepKeys, type Derived } from '../../src/app/derive';
import { createIntake } from '../../src/app/intake';
import { followEngineRenewal } from '../../src/app/recovery';
import { ENGINE_FAILED_TWICE, ENGINE_FAULT_TOAST, ENGINE_RECOVERED_TOAST, initialState, type AppState } from '../../src/app/state';
import { inputsOf } from './derive_inputs';

// ---- traps ----
// How many of the next calls of an entry trap, and how many did.
const traps = new Map<string, number>();
const trapped: string[] = [];
type CoreCall = (this: EngineCore, entry: string, ...rest: unknown[]) => unknown;
const call = (EngineCore.prototype as unknown as { call: CoreCall }).call;
(EngineCore.prototype as unknown as { call: CoreCall }).call = function (entry, ...rest) {
  const left = traps.get(entry) ?? 0;
  if (left > 0) {
    traps.set(entry, left - 1);
    trapped.push(entry);
    // A load far beyond the engine's memory: WebAssembly traps.
    (this.module as unknown as { _qv_response_status(at: number): number })._qv_response_status(0xfffffff0);
  }
  return call.call(this, entry, ...rest);
};

afterEach(() => {
  traps.clear();
  trapped.length = 0;
});

// ---- the files of a load ----
const engine = await loadEngine();
const demo = (await engine.buildDemoFiles('2024-06-15')).files;
const remits = demo.filter((f) => f.name.endsWith('.835'));
const claims = demo.find((f) => f.name.endsWith('.837'))!;
const encoder = new TextEncoder();
const pmCsv = { name: 'pm.csv', rows: [['Claim', 'Patient', 'DOS', 'CPT', 'Charge'], ['A1', 'DOE JANE', '2024-03-01', '99213', '100']] };
const pmMapping: CsvColumnMapping = await engine.autoMapColumns(pmCsv.rows[0]!);

/** The shell's files by path, as the shell reads them again (its text for one it will not). */
function shellFiles() {
  const files = new Map(remits.slice(1).map((f) => [`/in/${f.name}`, f.text]));
  const refused = new Map<string, string>();
  return {
    batch: () => [...files].map(([path, text]) => ({ path, name: path.slice(4), bytes: encoder.encode(text) })),
    readAgain: async (path: string) => {
      const refusal = refused.get(path);
      if (refusal) throw refusal;
      return encoder.encode(files.get(path)!);
    },
    refuse: (path: string, text: string) => refused.set(path, text),
  };
}

// ---- the page ----
function channelWorker() {
  const { port1, port2 } = new MessageChannel();
  const instance = createEngine();
  const { service, warmWhenIdle } = engineServiceOf(() => instance);
  serveEngine(port2 as unknown as Parameters<typeof serveEngine>[0], service);
  const worker = Object.assign(port1, {
    terminate() {
      port1.close();
      port2.close();
    },
  }) as unknown as Worker;
  return { worker, warmWhenIdle };
}

/**
 * The application's state, intake, derived values and recovery, wired as the
 * page wires them: the values are derived again whenever the files settle and
 * whenever a fresh engine takes over.
 */
async function page(road: 'worker' | 'in-process') {
  const started: { warm: boolean; warmWhenIdle: () => Promise<void> }[] = [];
  const connection: EngineConnection = await connectEngine({
    createWorker:
      road === 'worker'
        ? ({ warm }) => {
            const { worker, warmWhenIdle } = channelWorker();
            started.push({ warm, warmWhenIdle });
            return worker;
          }
        : () => undefined,
  });
  const defaults = { mpfs: (await connection.engine.analysisTables()).defaultMpfsSettings, exportLayouts: [] };
  const ref = { current: initialState(defaults) };
  let derived: Derived = emptyDerived;
  const inputs = (s: AppState) => inputsOf(s, { includeUnknownTin: s.includeUnknownTin });
  const settled = (s: AppState) => s.parsing === 0 && s.reading === null;
  const deriver = new Deriver(
    async () => connection.engine,
    (d) => {
      derived = d;
      // A load taken in again is back once its analysis is shown.
      const s = ref.current;
      if (s.recovering && settled(s) && d.keys.analysis === stepKeys(inputs(s)).analysis)
        core.update((now) => ({ ...now, recovering: false }));
    },
  );
  const render = (s: AppState) => {
    if (settled(s)) void deriver.request(inputs(s));
  };
  const core = appCoreOver(connection, ref, render);
  const files = shellFiles();
  const intake = createIntake(core, files.readAgain);
  followEngineLoss(connection, ref, render);
  followEngineRenewal(connection, core, intake);
  connection.onRenewed(() => {
    deriver.forget();
    render(ref.current);
  });

  /** Drops two files, opens the shell's two, and maps one CSV file: the load. */
  async function load() {
    await intake.intakeFiles([new File([remits[0]!.text], remits[0]!.name), new File([claims.text], claims.name)]);
    await intake.intakeIncoming(files.batch());
    ref.current = { ...ref.current, pendingCsv: [{ ...pmCsv, mapping: pmMapping, matchedTemplateId: null }] };
    await intake.confirmCsvMapping(pmMapping);
  }
  /** The values shown are those of the files and settings now. */
  const shown = () => settled(ref.current) && derived.keys.analysis === stepKeys(inputs(ref.current)).analysis;
  return { connection, core, intake, started, files, load, state: () => ref.current, derived: () => derived, shown };
}

type Page = Awaited<ReturnType<typeof page>>;

/** What the user sees once the analysis is shown: the files by name and the totals. */
async function totals(p: Page) {
  await expect.poll(() => p.shown() && p.derived().analysis !== null && !p.state().recovering).toBe(true);
  const s = p.state();
  return {
    remits: s.remits.map((f) => f.name),
    submissions: s.submissions.map((f) => f.name),
    summary: p.derived().analysis!.summary,
  };
}

describe('a trap of the engine', () => {
  it('in the analysis: a fresh worker, started cold, takes the load in again in its order and shows the same totals', async () => {
    const p = await page('worker');
    await p.load();
    const before = await totals(p);
    expect(before.submissions).toEqual([claims.name, 'pm.csv']);

    traps.set('analyze_keep', 1);
    p.core.update((s) => ({ ...s, includeUnknownTin: true }));
    await expect.poll(() => p.started.length).toBe(2);
    expect(p.started[1]!.warm).toBe(false);
    expect(trapped).toEqual(['analyze_keep']);
    expect(p.state().toast).toBe(ENGINE_FAULT_TOAST);
    expect(await totals(p)).toEqual(before);
    expect(p.state().toast).toBe(ENGINE_RECOVERED_TOAST);
    expect(p.state().fileErrors).toEqual([]);
    expect(p.derived().error).toBeNull();
    // The load is kept as it came, ready for another trap.
    expect(p.state().load.map((step) => step.kind)).toEqual(['files', 'files', 'csv']);
  });

  it('while a batch is parsed: the batch is taken in again by the engine that took over and routed once', async () => {
    const p = await page('worker');
    traps.set('intake_files', 1);
    await p.intake.intakeIncoming(p.files.batch());
    expect(p.started.length).toBe(2);
    const shown = await totals(p);
    expect(shown.remits).toEqual(remits.slice(1).map((f) => f.name));
    expect(p.state().fileErrors).toEqual([]);
  });

  it('in the warm-up: the worker that trapped is replaced before any call of the page reaches it', async () => {
    const p = await page('worker');
    traps.set('warm_up', 1);
    await expect(p.started[0]!.warmWhenIdle()).rejects.toMatchObject({ name: 'RuntimeError' });
    await expect.poll(() => p.started.length).toBe(2);
    await p.load();
    expect((await totals(p)).remits).toHaveLength(3);
  });

  it('names a file that cannot be read again as lost, and brings back the rest', async () => {
    const p = await page('worker');
    await p.load();
    await totals(p);
    const [changed] = p.files.batch();
    p.files.refuse(changed!.path, 'changed since it was opened');
    traps.set('analyze_keep', 1);
    p.core.update((s) => ({ ...s, includeUnknownTin: true }));
    await expect.poll(() => p.started.length).toBe(2);
    const shown = await totals(p);
    expect(shown.remits).toEqual([remits[0]!.name, remits[2]!.name]);
    expect(p.state().fileErrors).toEqual([
      {
        name: changed!.name,
        message: 'Could not be read again after the engine stopped with an internal error (changed since it was opened); load the file again.',
      },
    ]);
  });

  it('twice in a row: the files are set aside with one line in plain words, and nothing runs again by itself', async () => {
    const p = await page('worker');
    await p.load();
    await totals(p);
    traps.set('analyze_keep', 2);
    p.core.update((s) => ({ ...s, includeUnknownTin: true }));
    await expect.poll(() => p.state().fileErrors).toEqual([{ name: 'Loaded files', message: ENGINE_FAILED_TWICE }]);
    expect(p.state()).toMatchObject({ remits: [], submissions: [], acks: [], load: [], recovering: false, parsing: 0 });
    expect(trapped).toEqual(['analyze_keep', 'analyze_keep']);
    // A third engine waits for the user; loading again works.
    expect(p.started.map((w) => w.warm)).toEqual([true, false, false]);
    await p.load();
    expect((await totals(p)).remits).toHaveLength(3);
    expect(p.started).toHaveLength(3);
  });
});

describe('an engine restarted after it stopped answering', () => {
  it('takes the files with it, each named, and the next file loads', async () => {
    const p = await page('worker');
    await p.load();
    await totals(p);
    p.connection.restart();
    expect(p.state()).toMatchObject({ remits: [], submissions: [], acks: [], load: [] });
    expect(p.state().fileErrors).toEqual([
      {
        name: 'Loaded files',
        message: `The engine stopped answering and was restarted; these files went with it: ${remits[0]!.name}, ${remits[1]!.name}, ${remits[2]!.name}, ${claims.name}, pm.csv. Load them again.`,
      },
    ]);
    await p.intake.intakeFiles([new File([remits[0]!.text], remits[0]!.name)]);
    expect((await totals(p)).remits).toEqual([remits[0]!.name]);
  });
});

describe('a trap of the engine on the page\'s thread', () => {
  it('gives the page a fresh engine that takes the load in again', async () => {
    const p = await page('in-process');
    await p.load();
    const before = await totals(p);
    traps.set('analyze_keep', 1);
    p.core.update((s) => ({ ...s, includeUnknownTin: true }));
    await expect.poll(() => p.connection.changes).toEqual(['fault']);
    expect(await totals(p)).toEqual(before);
    expect(trapped).toEqual(['analyze_keep']);
    expect(p.state().fileErrors).toEqual([]);
  });

  it('ends after the second engine traps too, however often the analysis would trap', async () => {
    const p = await page('in-process');
    await p.load();
    await totals(p);
    traps.set('analyze_keep', Infinity);
    p.core.update((s) => ({ ...s, includeUnknownTin: true }));
    await expect.poll(() => p.state().fileErrors).toEqual([{ name: 'Loaded files', message: ENGINE_FAILED_TWICE }]);
    // Whatever is still in flight settles; no third attempt follows.
    await expect.poll(() => p.state().parsing).toBe(0);
    expect(trapped).toEqual(['analyze_keep', 'analyze_keep']);
  });
});
