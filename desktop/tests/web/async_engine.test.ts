// The page's asynchronous engine facade on both roads: the in-process road, and
// the worker road (the engine service over a MessageChannel, as the module
// worker serves it), and the fall-back when the worker fails.
import { describe, expect, expectTypeOf, it } from 'vitest';
import { connectEngine, EngineLostError, EngineRenewedError, type AsyncEngine } from '../../src/engine/worker/async_engine';
import { serveEngine } from '../../src/engine/worker/engine_service';
import type { IntakeResult } from '../../src/engine/facade';

const encoder = new TextEncoder();
const k999 = 'ST*999*1~AK1*HC*1~AK2*837*1~IK5*R~AK9*R*1*1*0~SE*6*1~';

// A stand-in for a module worker: one end of a channel whose other end the
// engine service answers; `fail` fires the worker's error event.
function channelWorker() {
  const { port1, port2 } = new MessageChannel();
  serveEngine(port2 as unknown as Parameters<typeof serveEngine>[0]);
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
