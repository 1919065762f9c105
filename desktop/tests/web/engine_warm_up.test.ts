// The engine worker's warm-up runs only while the page is quiet: never while
// one of the page's calls is being served (an export that awaits its deflate
// workers is served for seconds), and on again once the page's work is done,
// until all its rounds have run. The clock is the test's own.
import { afterEach, expect, it, vi } from 'vitest';
import { loadEngine } from '../../src/engine/facade';
import { engineService, warmWhenIdle } from '../../src/engine/worker/engine_service';

const engine = await loadEngine();

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

it('holds its rounds while a call of the page is served and runs them all once the page is quiet', async () => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
  // A page call that stays open until the test ends it.
  let finish: () => void = () => {};
  vi.spyOn(engine, 'workSummary').mockImplementation(
    () => new Promise<null>((done) => (finish = () => done(null))) as unknown as ReturnType<typeof engine.workSummary>,
  );
  let rounds = 0;
  let second: Promise<unknown> | undefined;
  vi.spyOn(engine, 'warmUp').mockImplementation(() => {
    rounds += 1;
    // The page asks something between two rounds.
    if (rounds === 2) second = engineService.call(['workSummary'], 0);
    return null as unknown as ReturnType<typeof engine.warmUp>;
  });

  const first = engineService.call(['workSummary'], 0);
  const warming = warmWhenIdle();
  await vi.advanceTimersByTimeAsync(5_000);
  expect(rounds).toBe(0);

  finish();
  await first;
  await vi.advanceTimersByTimeAsync(5_000);
  expect(rounds).toBe(2);

  finish();
  await second;
  await vi.advanceTimersByTimeAsync(5_000);
  await warming;
  expect(rounds).toBe(6);
});
