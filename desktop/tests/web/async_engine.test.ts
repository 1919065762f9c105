// The page's asynchronous engine facade on both roads: the in-process road, and
// the worker road (the engine service over a MessageChannel, as the module
// worker serves it), and the fall-back when the worker fails.
import { afterEach, describe, expect, expectTypeOf, it, vi } from 'vitest';
import {
  connectEngine,
  EngineLostError,
  EngineRenewedError,
  STUCK_MS,
  type AsyncEngine,
  type EngineRenewal,
} from '../../src/engine/worker/async_engine';
import { engineServiceOf, serveEngine } from '../../src/engine/worker/engine_service';
import { loadEngine, type Engine, type IntakeProgress, type IntakeResult } from '../../src/engine/facade';

const encoder = new TextEncoder();
const k999 = 'ST*999*1~AK1*HC*1~AK2*837*1~IK5*R~AK9*R*1*1*0~SE*6*1~';

// A stand-in for a module worker: one end of a channel whose other end the
// engine service answers; `fail` fires the worker's error event.
function channelWorker(engine?: Engine) {
  const { port1, port2 } = new MessageChannel();
  serveEngine(port2 as unknown as Parameters<typeof serveEngine>[0], engine && engineServiceOf(async () => engine).service);
  let terminated = false;
  const worker = Object.assign(port1, {
    terminate() {
      terminated = true;
      port1.close();
      port2.close();
    },
  }) as unknown as Worker;
  return { worker, fail: () => port1.dispatchEvent(new Event('error')), terminated: () => terminated };
}

async function exercise(engine: AsyncEngine) {
  expect(await engine.formatCents(12345)).toBe('$123.45');
  expect((await engine.csvFields).length).toBeGreaterThan(5);
  // An engine object answered by a call is asynchronous too.
  const red = await engine.resetRedactor(true, []);
  expect(red).toBe(engine.redactor);
  expect(await red.token('pcn', 'A1')).toBe('PCN-1');
  expect(await engine.redactor.enabled).toBe(true);
  await engine.resetRedactor(false);
  // Engine errors keep their name.
  await expect(engine.parse835('ST*837*1~SE*2*1~', 'x', { fileId: 'r0' })).rejects.toMatchObject({ name: 'X12FatalError' });
}

describe('the asynchronous engine', () => {
  it('is typed after the synchronous facade', () => {
    expectTypeOf<AsyncEngine['intakeFiles']>().returns.toEqualTypeOf<Promise<IntakeResult>>();
    expectTypeOf<AsyncEngine['redactor']['token']>().returns.toEqualTypeOf<Promise<string>>();
    expectTypeOf<AsyncEngine['exportWorkbookXlsx']>().returns.toEqualTypeOf<Promise<Uint8Array>>();
    expectTypeOf<AsyncEngine>().not.toHaveProperty('core');
  });

  it('runs on the page when no worker starts', async () => {
    const connection = await connectEngine({ createWorker: () => undefined });
    expect(connection.road).toBe('in-process');
    await exercise(connection.engine);
    const throwing = await connectEngine({
      createWorker: () => {
        throw new Error('workers are not allowed');
      },
    });
    expect(throwing.road).toBe('in-process');
  });

  it('calls the worker, hands buffers over and reports progress', async () => {
    const { worker } = channelWorker();
    const connection = await connectEngine({ createWorker: () => worker });
    expect(connection.road).toBe('worker');
    await exercise(connection.engine);
    const buffer = encoder.encode(k999).buffer;
    const reports: number[][] = [];
    const { entries } = await connection.engine.intakeFiles([{ name: 'a.999', buffer }], (done, total) =>
      reports.push([done, total]),
    );
    expect(buffer.byteLength).toBe(0); // transferred, not copied
    expect(entries).toMatchObject([{ type: 'ack', file: { name: 'a.999', kind: '999' } }]);
    await expect.poll(() => reports).toEqual([[1, 1]]);
    connection.close();
  });

  it('falls back to the page when the worker fails, rejecting what was pending', async () => {
    const { worker, fail, terminated } = channelWorker();
    const connection = await connectEngine({ createWorker: () => worker });
    const lost: string[] = [];
    connection.onLost((reason) => lost.push(reason));
    const pending = connection.engine.intakeFiles([{ name: 'a.999', buffer: encoder.encode(k999) }]);
    fail();
    await expect(pending).rejects.toBeInstanceOf(EngineLostError);
    expect(lost).toEqual(['the worker failed']);
    expect(terminated()).toBe(true);
    expect(connection.road).toBe('in-process');
    await exercise(connection.engine);
  });

  it('replaces the worker on purpose: calls left on the old one end, none is lost, the fresh one answers', async () => {
    const first = channelWorker();
    const second = channelWorker();
    const workers = [first.worker, second.worker];
    const connection = await connectEngine({ createWorker: () => workers.shift() });
    const told: string[] = [];
    connection.onLost((reason) => told.push(`lost: ${reason}`));
    connection.onRenewed(() => told.push('renewed'));
    const pending = connection.engine.formatCents(1);
    connection.renew();
    await expect(pending).rejects.toBeInstanceOf(EngineRenewedError);
    expect(told).toEqual(['renewed']);
    expect(first.terminated()).toBe(true);
    expect(connection.road).toBe('worker');
    await exercise(connection.engine);
    // A failure of the old worker after it was replaced is no loss.
    first.fail();
    expect(told).toEqual(['renewed']);
    connection.close();
    expect(second.terminated()).toBe(true);
  });

  it('starts in process when the worker cannot load its engine', async () => {
    const { worker, fail } = channelWorker();
    const connecting = connectEngine({ createWorker: () => worker });
    fail();
    const connection = await connecting;
    expect(connection.road).toBe('in-process');
    expect(await connection.engine.formatCents(1)).toBe('$0.01');
  });
});

describe('an engine worker that stops answering', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  // Lets the messages between the page and the worker through (they do not wait for the clock).
  const delivered = async () => {
    for (let round = 0; round < 10; round++) await new Promise((done) => setImmediate(done));
  };

  /** A worker whose engine parses only when told: it reports progress and answers on the test's word. */
  async function slowWorker() {
    const real = await loadEngine();
    let report: IntakeProgress = () => {};
    let answer: () => void = () => {};
    const engine: Engine = {
      ...real,
      intakeFiles: ((_files: unknown, onProgress?: IntakeProgress) =>
        new Promise((done) => {
          report = onProgress ?? (() => {});
          answer = () => done({ entries: [], ms: 0 });
        })) as unknown as Engine['intakeFiles'],
    };
    return { ...channelWorker(engine), report: (done: number) => report(done, 3), answer: () => answer() };
  }

  it('is told so once a call waited the while without an answer or progress, and no more once it answers', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const slow = await slowWorker();
    const connection = await connectEngine({ createWorker: () => slow.worker });
    const told: boolean[] = [];
    connection.onStuck((stuck) => told.push(stuck));

    const parsing = connection.engine.intakeFiles([{ name: 'a.999', buffer: encoder.encode(k999).buffer }], () => {});
    await delivered();
    await vi.advanceTimersByTimeAsync(STUCK_MS - 1);
    // Progress starts the while again: a slow call that reports it is never stuck.
    slow.report(1);
    await delivered();
    await vi.advanceTimersByTimeAsync(STUCK_MS - 1);
    expect(told).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(told).toEqual([true]);

    slow.answer();
    await parsing;
    expect(told).toEqual([true, false]);
    connection.close();
  });

  it('is replaced by a fresh worker on restart: the call it held ends, and the fresh one answers', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const slow = await slowWorker();
    const fresh = channelWorker();
    const workers = [slow.worker, fresh.worker];
    const starts: boolean[] = [];
    const connection = await connectEngine({
      createWorker: ({ warm }) => {
        starts.push(warm);
        return workers.shift();
      },
    });
    const told: (boolean | EngineRenewal)[] = [];
    connection.onStuck((stuck) => told.push(stuck));
    connection.onRenewed((renewal) => told.push(renewal));
    const parsing = connection.engine.intakeFiles([{ name: 'a.999', buffer: encoder.encode(k999).buffer }]);
    await delivered();
    await vi.advanceTimersByTimeAsync(STUCK_MS);
    expect(told).toEqual([true]);

    connection.restart();
    await expect(parsing).rejects.toMatchObject({ name: 'EngineRenewedError', renewal: 'restart' });
    expect(told).toEqual([true, false, 'restart']);
    expect(slow.terminated()).toBe(true);
    expect(starts).toEqual([true, true]);
    vi.useRealTimers();
    expect(await connection.engine.formatCents(1)).toBe('$0.01');
    connection.close();
  });
});
