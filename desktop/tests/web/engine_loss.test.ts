// The page's model when its engine worker is lost: the worker (the engine
// service over a MessageChannel) has an engine instance of its own, as a module
// worker has, so its handles and those of the engine that takes over on the
// page's thread number different files alike. Nothing of the lost worker may
// reach that engine, be routed or be shown.
import { describe, expect, it, vi } from 'vitest';
import { connectEngine, type EngineConnection } from '../../src/engine/worker/async_engine';
import type { Engine } from '../../src/engine/facade';
import { appCoreOver, followEngineLoss } from '../../src/app/app_core';
import { Deriver, type Derived } from '../../src/app/derive';
import { createIntake } from '../../src/app/intake';
import { initialState, type AppState } from '../../src/app/state';
import { inputsOf } from './derive_inputs';

// Loaded apart from every other module graph of this file, so that the
// worker's engine is not the in-process one.
vi.resetModules();
const { serveEngine } = await import('../../src/engine/worker/engine_service');
vi.resetModules();
/** The engine the in-process road loads (the same module instance). */
const inProcess: Engine = await (await import('../../src/engine/facade')).loadEngine();

function channelWorker() {
  const { port1, port2 } = new MessageChannel();
  serveEngine(port2 as unknown as Parameters<typeof serveEngine>[0]);
  const worker = Object.assign(port1, {
    terminate() {
      port1.close();
      port2.close();
    },
  }) as unknown as Worker;
  return { worker, fail: () => port1.dispatchEvent(new Event('error')) };
}

/** The application's core over a connection to a worker, wired as the page wires it. */
async function page() {
  const { worker, fail } = channelWorker();
  const connection: EngineConnection = await connectEngine({ createWorker: () => worker });
  const defaults = { mpfs: (await connection.engine.analysisTables()).defaultMpfsSettings, exportLayouts: [] };
  const ref = { current: initialState(defaults) };
  const render = () => {};
  const core = appCoreOver(connection, ref, render);
  followEngineLoss(connection, ref, render);
  return { connection, core, fail, state: (): AppState => ref.current, intake: createIntake(core) };
}

/** Every handle that the in-process engine is asked to release. */
function releasedInProcess(): number[] {
  const released: number[] = [];
  const release = inProcess.releaseFiles.bind(inProcess);
  inProcess.releaseFiles = (handles) => {
    released.push(...handles);
    release(handles);
  };
  return released;
}


const remitFile = async () => new File([(await inProcess.buildDemoFiles('2024-06-15')).files.find((f) => f.name.endsWith('.835'))!.text], 'era.835');

describe('a lost engine worker', () => {
  it('takes its files with it: none is released in the engine that takes over', async () => {
    const { connection, fail, state, intake } = await page();
    await intake.loadDemo();
    expect(connection.road).toBe('worker');
    expect(state().remits).toHaveLength(3);
    const released = releasedInProcess();
    fail();
    expect(state()).toMatchObject({ remits: [], submissions: [], acks: [], demo: false });
    expect(state().fileErrors).toEqual([{ name: 'Loaded files', message: 'The engine worker stopped (the worker failed); load the files again.' }]);
    await intake.intakeFiles([await remitFile()]);
    expect(connection.road).toBe('in-process');
    expect(released).toEqual([]);
    // The new file is held under a number the worker had given a file of its own.
    expect(state().remits.map((f) => f.handle)).toEqual([1]);
    expect(inProcess.rawSegmentText(1)).toMatch(/^ISA\*/);
  });

  it('takes the derived values with it at once; a run begun on it is neither kept nor shown', async () => {
    const { connection, fail, state, intake } = await page();
    await intake.loadDemo();
    // The worker is lost while it analyses, with newer inputs waiting.
    let crash = false;
    const engine = {
      ...connection.engine,
      analyzeKeep: (...args: Parameters<typeof connection.engine.analyzeKeep>) => {
        const analysing = connection.engine.analyzeKeep(...args);
        if (crash) fail();
        return analysing;
      },
    };
    const published: Derived[] = [];
    const deriver = new Deriver(async () => engine, (d) => published.push(d));
    connection.onLost(() => deriver.forget());
    await deriver.request(inputsOf(state()));
    expect(published.at(-1)!.analysis?.summary.files).toBe(3);

    crash = true;
    const demo = inputsOf(state(), { options: { today: '2024-06-15', ghostDays: 60 } });
    const running = deriver.request(demo);
    await deriver.request({ ...demo, mask: true });
    await running;
    crash = false;
    expect(connection.road).toBe('in-process');
    const lost = published.length;
    expect(published.at(-1)).toMatchObject({ remits: [], submissions: [], submittedClaims: 0, analysis: null, error: null });

    await intake.intakeFiles([await remitFile()]);
    await deriver.request(inputsOf(state()));
    expect(published.slice(lost)).toHaveLength(1);
    const shown = published.at(-1)!;
    expect(shown).toMatchObject({ submittedClaims: 0, error: null });
    expect(shown.remits.map((f) => f.sourceHandle)).toEqual(state().remits.map((f) => f.handle));
    expect(shown.analysis?.summary).toMatchObject({ files: 1, payments: 1 });
  });

  it('routes none of the files it kept when it is lost before their batch is routed', async () => {
    const { connection, core, fail, state } = await page();
    // The worker answers the batch and is lost while its CSV file is mapped.
    const mapping = {
      ...connection.engine,
      bestCsvTemplate: (...args: Parameters<typeof connection.engine.bestCsvTemplate>) => {
        const matching = connection.engine.bestCsvTemplate(...args);
        fail();
        return matching;
      },
    };
    const intake = createIntake({ ...core, engine: async () => mapping });
    await intake.intakeFiles([await remitFile(), new File(['Claim,DOS\nA1,2024-03-01\n'], 'pm.csv')]);
    expect(connection.road).toBe('in-process');
    expect(state()).toMatchObject({ remits: [], submissions: [], acks: [], pendingCsv: [], parsing: 0 });
    expect(state().fileErrors).toEqual([
      { name: 'Loaded files', message: 'The engine worker stopped (the worker failed); load the files again.' },
      { name: 'pm.csv', message: 'Parse failed: the engine worker stopped (the worker failed)' },
      { name: 'era.835', message: 'The engine worker stopped; load the file again.' },
    ]);
  });
});
