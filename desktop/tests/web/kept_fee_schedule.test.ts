// The fee schedule the engine keeps, through the WebAssembly build: an analysis
// names it by key and prices as with the rows sent whole; the derived values
// give it to the engine once, analyse again under other settings without
// sending it again, and give it again to a fresh engine after a renewal.
import { describe, expect, it } from 'vitest';
import { connectEngine, type EngineConnection } from '../../src/engine/worker/async_engine';
import { engineServiceOf, serveEngine } from '../../src/engine/worker/engine_service';
import { createEngine, loadEngine, readJsonText, type AnalysisOverview, type FeeScheduleRow } from '../../src/engine/facade';
import { appCoreOver } from '../../src/app/app_core';
import { Deriver, SCHEDULE_SLICE, scheduleText, type Derived } from '../../src/app/derive';
import { createIntake } from '../../src/app/intake';
import { initialState } from '../../src/app/state';
import { inputsOf } from './derive_inputs';

const engine = await loadEngine();
const demo = (await engine.buildDemoFiles('2024-06-15')).files;

/** A contract of 40 payers for the sample data's codes; Northwind's rates far above what it paid. */
const schedule: FeeScheduleRow[] = ['90837', '90834', '99213', '99214'].flatMap((procedure) =>
  Array.from({ length: 40 }, (_, p) => ({
    id: `fs-${procedure}-${p}`,
    payerPattern: p === 7 ? 'NORTHWIND' : `REGIONAL PLAN ${p}`,
    procedure,
    allowedCents: 90000 + p,
  })),
);

const underpaid = (overview: AnalysisOverview | null | undefined) => overview?.itemsByType.find((t) => t.type === 'underpayment')?.recoverable ?? 0;

describe('the kept fee schedule in the engine', () => {
  it('prices an analysis that names it by key as one that sends its rows, until the next one replaces it', () => {
    const remits = demo.filter((f) => f.name.endsWith('.835')).map((f, i) => engine.adoptFile('835', f.text, f.name, `r${i}`).handle);
    const options = { today: '2024-06-15' };
    const kept = engine.keepFeeSchedule(JSON.stringify(schedule));
    expect(kept.rows).toBe(schedule.length);
    const byKey = engine.analyze({ remits }, { ...options, feeScheduleKey: kept.key });
    const byRows = engine.analyze({ remits }, { ...options, feeSchedule: schedule });
    expect(byKey.items).toEqual(byRows.items);
    expect(byKey.items.some((item) => item.type === 'underpayment')).toBe(true);
    expect(engine.analyze({ remits }, options).items).not.toEqual(byKey.items);

    const next = engine.keepFeeSchedule(JSON.stringify(schedule.slice(0, 1)));
    expect(next.key).not.toBe(kept.key);
    expect(() => engine.analyze({ remits }, { ...options, feeScheduleKey: kept.key })).toThrowError(
      expect.objectContaining({ name: 'ArgumentError', message: `no fee schedule is held under key ${kept.key}` }),
    );
    engine.releaseFiles(remits);
  });

  it('reads the rows as JSON.stringify writes them, also a slice at a time, and names what it cannot read', async () => {
    const many: FeeScheduleRow[] = Array.from({ length: SCHEDULE_SLICE * 2 + 5 }, (_, i) => ({
      id: `r${i}`,
      payerPattern: i % 2 ? 'PLAN "A"' : '*',
      procedure: String(10000 + i),
      allowedCents: i + 1,
      ...(i % 3 ? {} : { modifier: '25', note: 'line\nbreak' }),
    }));
    const text = await scheduleText(many);
    expect(text).toBe(JSON.stringify(many));
    // A CSV's rows read from the text of the answer, as the page reads an import, are the answer's rows.
    const csv = 'Payer,CPT,Mod,Allowed,Notes\n"Blue, ""PPO""",99214,,$120.50,2026 contract\n,99213,25,80,\n';
    expect(readJsonText(engine.parseFeeScheduleCsvText(csv))).toEqual(engine.parseFeeScheduleCsv(csv));
    expect(engine.keepFeeSchedule(text).rows).toBe(many.length);
    const refused = (message: string) => expect.objectContaining({ name: 'ArgumentError', message });
    expect(() => engine.keepFeeSchedule('{"rows":[]}')).toThrowError(refused('the fee schedule must be a JSON list of rows'));
    expect(() => engine.keepFeeSchedule('[{"procedure":"99213","allowedCents":1e300}]')).toThrowError(
      refused('feeSchedule row.allowedCents must be a whole number'),
    );
  });
});

/** An engine worker with an engine instance of its own, served over a MessageChannel. */
function channelWorker() {
  const { port1, port2 } = new MessageChannel();
  const instance = createEngine();
  const { service } = engineServiceOf(() => instance);
  serveEngine(port2 as unknown as Parameters<typeof serveEngine>[0], service);
  return Object.assign(port1, {
    terminate() {
      port1.close();
      port2.close();
    },
  }) as unknown as Worker;
}

describe('the derived values with a fee schedule', () => {
  it('give the schedule once, analyse again without it, and give it again to a fresh engine', async () => {
    let workers = 0;
    const connection: EngineConnection = await connectEngine({
      createWorker: () => {
        workers += 1;
        return channelWorker();
      },
    });
    const defaults = { mpfs: (await connection.engine.analysisTables()).defaultMpfsSettings, exportLayouts: [] };
    const ref = { current: initialState(defaults) };
    const core = appCoreOver(connection, ref, () => {});
    const sent: number[] = [];
    const counting = {
      ...connection.engine,
      keepFeeSchedule: (rowsJson: string) => {
        sent.push((JSON.parse(rowsJson) as unknown[]).length);
        return connection.engine.keepFeeSchedule(rowsJson);
      },
    };
    const published: Derived[] = [];
    const deriver = new Deriver(async () => counting, (d) => published.push(d));
    connection.onRenewed(() => deriver.forget());
    const loadDemo = () => createIntake(core).intakeFiles(demo.map((f) => new File([f.text], f.name)));
    await loadDemo();

    const withSchedule = (ghostDays: number, feeSchedule: FeeScheduleRow[] = schedule) =>
      inputsOf(ref.current, { options: { today: '2024-06-15', ghostDays, feeSchedule } });
    await deriver.request(inputsOf(ref.current));
    const unpriced = underpaid(published.at(-1)!.analysis);
    await deriver.request(withSchedule(30));
    const priced = underpaid(published.at(-1)!.analysis);
    expect(priced).toBeGreaterThan(unpriced);
    expect(sent).toEqual([schedule.length]);

    // Other settings: analysed again with the schedule the engine keeps.
    await deriver.request(withSchedule(60));
    expect(published.at(-1)!).toMatchObject({ error: null });
    expect(underpaid(published.at(-1)!.analysis)).toBe(priced);
    expect(sent).toEqual([schedule.length]);

    // A changed schedule is a new list: it is given again.
    const fewer = schedule.filter((row) => row.procedure !== '90837');
    await deriver.request(withSchedule(60, fewer));
    expect(sent).toEqual([schedule.length, fewer.length]);
    const fewerPriced = underpaid(published.at(-1)!.analysis);
    expect(fewerPriced).toBeLessThan(priced);

    // A fresh engine keeps nothing of the old one: the files and the same schedule are given again.
    connection.renew();
    expect(workers).toBe(2);
    ref.current = initialState(defaults);
    await loadDemo();
    await deriver.request(withSchedule(60, fewer));
    expect(published.at(-1)!).toMatchObject({ error: null });
    expect(sent).toEqual([schedule.length, fewer.length, fewer.length]);
    expect(underpaid(published.at(-1)!.analysis)).toBe(fewerPriced);
    connection.close();
  });
});
