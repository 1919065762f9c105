// The page after its engine traps, on both roads: the engine worker (each one
// an engine instance of its own, served over a MessageChannel as a module
// worker serves it) or the engine on the page's thread. A trap is a real one:
// the engine reads far outside its memory in the call the test names, and
// WebAssembly stops it with a RuntimeError. The page replaces the engine, takes
// the load in again (dropped files by their handles, the shell's by their
// paths, mapped CSV files by their rows) and analyses it, and says the files
// are back once their totals are drawn, beside the time the load taken in
// again took to parse (beside any totals, the figures of the load they were
// made from); a second engine that traps too sets the files aside with one
// line, and nothing runs on by itself.
import { afterEach, describe, expect, it } from 'vitest';
import { connectEngine, type EngineConnection } from '../../src/engine/worker/async_engine';
import { engineServiceOf, serveEngine } from '../../src/engine/worker/engine_service';
import { createEngine, loadEngine, type CsvColumnMapping, type Engine } from '../../src/engine/facade';
import { EngineCore } from '../../src/engine/facade/core';
import { appCoreOver, followEngineLoss } from '../../src/app/app_core';
import { Deriver, emptyDerived, stepKeys, type Derived } from '../../src/app/derive';
import { createIntake } from '../../src/app/intake';
import { followEngineRenewal, retakenLoadShown } from '../../src/app/recovery';
import { ENGINE_FAILED_TWICE, ENGINE_FAULT_TOAST, ENGINE_RECOVERED_TOAST, initialState, type AppState } from '../../src/app/state';
import { drawnLoadFigures, NO_LOAD_FIGURES } from '../../src/app/Toolbar';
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
const pmCsv = {
  name: 'pm.csv',
  rows: [
    ['Claim', 'Patient', 'DOS', 'CPT', 'Charge'],
    ['A1', 'DOE JANE', '2024-03-01', '99213', '100'],
    ['A2', 'DOE JANE', '29.11.2024', '99213', '100'],
  ],
  // A blank line stands before the last row: it is named by the line it is on.
  lines: [1, 2, 4],
  headerFound: true,
};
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
/** An engine worker; `parseMs`, when given, is the time its engine reports for each batch it parses. */
function channelWorker(parseMs?: () => number) {
  const { port1, port2 } = new MessageChannel();
  const instance = createEngine().then((engine): Engine => {
    if (!parseMs) return engine;
    const intakeFiles = (...args: Parameters<Engine['intakeFiles']>) => ({ ...engine.intakeFiles(...args), ms: parseMs() });
    return { ...engine, intakeFiles };
  });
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
 * The application's state, intake, derived values, recovery and the toolbar's
 * figures, wired as the page wires them: the values are derived again
 * whenever the files settle and whenever a fresh engine takes over. With
 * `parseTimes`, the n-th batch any engine worker parses takes n seconds.
 */
async function page(road: 'worker' | 'in-process', { parseTimes = false } = {}) {
  const started: { warm: boolean; warmWhenIdle: () => Promise<void> }[] = [];
  let batches = 0;
  const connection: EngineConnection = await connectEngine({
    createWorker:
      road === 'worker'
        ? ({ warm }) => {
            const { worker, warmWhenIdle } = channelWorker(parseTimes ? () => ++batches * 1000 : undefined);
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
  const pending = (s: AppState) => {
    const keys = stepKeys(inputs(s));
    return derived.keys.isolation !== keys.isolation || derived.keys.analysis !== keys.analysis || derived.keys.redactor !== keys.redactor;
  };
  // The parse time and acknowledgement files beside the totals, as the toolbar draws them.
  let figures = NO_LOAD_FIGURES;
  const draw = () => (figures = drawnLoadFigures(figures, ref.current, { keys: derived.keys, pending: pending(ref.current) }));

  // Analyses held back (and failed) on their way to the derived values.
  let hold: { changes: number; failure?: string; gate: Promise<void>; waiting: number } | null = null;
  const analysing: typeof connection.engine = Object.create(connection.engine, {
    analyzeKeep: {
      value: async (...args: Parameters<typeof connection.engine.analyzeKeep>) => {
        const held = hold;
        if (held && connection.changes.length >= held.changes) {
          held.waiting += 1;
          await held.gate;
          if (held.failure) throw new Error(held.failure);
        }
        return connection.engine.analyzeKeep(...args);
      },
    },
  });
  /**
   * Analyses begun once the engine has changed `changes` more times wait
   * until released (those begun after, not at all), then fail with `failure`
   * when one is given.
   */
  function holdAnalyses({ changes = 0, failure }: { changes?: number; failure?: string } = {}) {
    let release = () => {};
    const gate = new Promise<void>((open) => (release = open));
    const held = { changes: connection.changes.length + changes, failure, gate, waiting: 0 };
    hold = held;
    return { waiting: () => held.waiting, release };
  }

  const deriver = new Deriver(
    async () => analysing,
    (d) => {
      derived = d;
      // A load taken in again is back once its analysis (or its failure) is shown.
      const s = ref.current;
      if (s.recovering && settled(s) && !pending(s)) core.update((now) => retakenLoadShown(now, d.error));
      draw();
    },
  );
  const render = (s: AppState) => {
    draw();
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
  return {
    connection,
    core,
    intake,
    started,
    files,
    load,
    holdAnalyses,
    state: () => ref.current,
    derived: () => derived,
    figures: () => figures,
    shown,
  };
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
  it('in the analysis: a fresh worker, started cold, takes the load in again in its order and shows the same totals, and only then says so', async () => {
    const p = await page('worker', { parseTimes: true });
    await p.load();
    const before = await totals(p);
    expect(before.submissions).toEqual([claims.name, 'pm.csv']);
    // The drop took 1 s, the shell's files (the last batch) 2 s.
    expect(p.figures()).toEqual({ parseMs: 2000, ackFiles: 0 });
    // The CSV file's skipped row is held with its step (and told beside the files, not in passing).
    const csvStep = p.state().load[2]!;
    expect(csvStep).toMatchObject({
      kind: 'csv',
      imported: { rows: 2, claims: 1, skips: { count: 1, rows: [{ row: 4, reason: 'has a date of service that cannot be read ("29.11.2024")' }] } },
    });
    expect(p.state().toast).toBeNull();

    const held = p.holdAnalyses({ changes: 1 });
    traps.set('analyze_keep', 1);
    p.core.update((s) => ({ ...s, includeUnknownTin: true }));
    // The load is back in the engine that took over (its two batches took 3 s
    // and 4 s), and its analysis waits: the toast still says the files are
    // being taken in, and no figure of the analysis before the trap stays.
    await expect.poll(held.waiting).toBe(1);
    expect(p.started.map((w) => w.warm)).toEqual([true, false]);
    expect(trapped).toEqual(['analyze_keep']);
    expect(p.state()).toMatchObject({ recovering: true, toast: ENGINE_FAULT_TOAST, parseMs: 7000 });
    expect(p.derived().analysis).toBeNull();
    expect(p.figures()).toEqual(NO_LOAD_FIGURES);

    held.release();
    expect(await totals(p)).toEqual(before);
    expect(p.state().toast).toBe(ENGINE_RECOVERED_TOAST);
    expect(p.figures()).toEqual({ parseMs: 7000, ackFiles: 0 });
    expect(p.state().fileErrors).toEqual([]);
    expect(p.derived().error).toBeNull();
    // The load is kept as it came, ready for another trap; what the CSV file left out is told once, as before.
    expect(p.state().load.map((step) => step.kind)).toEqual(['files', 'files', 'csv']);
    expect(p.state().load[2]).toBe(csvStep);
  });

  it('in the analysis, when the analysis of the load taken in again fails: the failure is told, and no toast says the files are back', async () => {
    const p = await page('worker');
    await p.load();
    await totals(p);
    p.holdAnalyses({ changes: 1, failure: 'no analysis today' }).release();
    traps.set('analyze_keep', 1);
    p.core.update((s) => ({ ...s, includeUnknownTin: true }));
    await expect.poll(() => p.derived().error).toBe('no analysis today');
    await expect.poll(() => p.state().recovering).toBe(false);
    expect(p.state().toast).toBeNull();
    expect(p.state().remits).toHaveLength(3);
    expect(p.state().fileErrors).toEqual([]);
  });

  it('while a batch is parsed: the batch is taken in again by the engine that took over and routed once, with that parse time', async () => {
    const p = await page('worker', { parseTimes: true });
    traps.set('intake_files', 1);
    await p.intake.intakeIncoming(p.files.batch());
    expect(p.started.length).toBe(2);
    const shown = await totals(p);
    expect(shown.remits).toEqual(remits.slice(1).map((f) => f.name));
    expect(p.state().fileErrors).toEqual([]);
    expect(p.figures()).toEqual({ parseMs: 1000, ackFiles: 0 });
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

describe('the figures beside the totals', () => {
  it('are those of the files the totals were made from: a batch\'s parse time and acknowledgement files come with its analysis', async () => {
    const p = await page('worker', { parseTimes: true });
    await p.intake.intakeFiles([new File([remits[0]!.text], remits[0]!.name)]);
    await totals(p);
    expect(p.figures()).toEqual({ parseMs: 1000, ackFiles: 0 });

    const held = p.holdAnalyses();
    const ack999 = 'ST*999*1~AK1*HC*1~AK2*837*1~IK5*R~AK9*R*1*1*0~SE*6*1~';
    await p.intake.intakeFiles([new File([claims.text], claims.name), new File([ack999], 'a.999')]);
    await expect.poll(held.waiting).toBe(1);
    expect(p.state()).toMatchObject({ parseMs: 2000, acks: [expect.objectContaining({ name: 'a.999' })] });
    expect(p.figures()).toEqual({ parseMs: 1000, ackFiles: 0 });

    held.release();
    expect((await totals(p)).submissions).toEqual([claims.name]);
    expect(p.figures()).toEqual({ parseMs: 2000, ackFiles: 1 });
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
