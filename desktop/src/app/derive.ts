// The values derived from the loaded files and the active workspace, all kept
// in the engine: the isolation to the workspace's tax ID, the analysis (kept
// under a handle) and the one redactor. Each step runs only when one of its own
// inputs changed (the mask re-seeds the redactor, never the analysis), steps
// run one after another, and only the latest inputs' results are shown.
import { useEffect, useMemo, useRef, useState } from 'react';
import type { AnalysisOptions, AnalysisOverview, FeeScheduleRow, FileSummary, TinFilterResult } from '../engine/facade';
import type { AsyncEngine, EngineConnection } from '../engine/worker/async_engine';

export interface DeriveInputs {
  /** The analysed remittance files (the first of the cap, in load order). */
  remits: readonly FileSummary[];
  submissions: readonly FileSummary[];
  acks: readonly FileSummary[];
  tin: string;
  includeUnknownTin: boolean;
  options: AnalysisOptions;
  mask: boolean;
}

/** A file as a view reads it: its summary, and the handle of its isolated copy. */
export interface IsolatedFile extends FileSummary {
  /** The handle of the loaded file this copy was made from. */
  sourceHandle: number;
}

/** The redactor's state: the engine masks while `enabled`; `epoch` changes whenever it is rebuilt. */
export interface RedactorState {
  enabled: boolean;
  epoch: number;
}

export interface Derived {
  remits: IsolatedFile[];
  submissions: IsolatedFile[];
  /** Payments and claims left out by the isolation, and those without a tax ID. */
  counts: Pick<TinFilterResult, 'excludedRemitPayments' | 'excludedSubmissions' | 'unknownTinPayments' | 'unknownTinSubmissions'>;
  /** Claims of the isolated submission files. */
  submittedClaims: number;
  analysis: AnalysisOverview | null;
  redactor: RedactorState;
  /** The last derivation's failure (the files stay loaded). */
  error: string | null;
  /** The step keys of the inputs these values were made from. */
  keys: StepKeys;
}

export interface StepKeys {
  isolation: string;
  analysis: string;
  redactor: string;
}

export const emptyDerived: Derived = {
  remits: [],
  submissions: [],
  counts: { excludedRemitPayments: 0, excludedSubmissions: 0, unknownTinPayments: 0, unknownTinSubmissions: 0 },
  submittedClaims: 0,
  analysis: null,
  redactor: { enabled: false, epoch: 0 },
  error: null,
  keys: { isolation: '', analysis: '', redactor: '' },
};

const handles = (files: readonly FileSummary[]) => files.map((f) => f.handle);

type Schedule = readonly FeeScheduleRow[];
const scheduleRevisions = new WeakMap<Schedule, number>();
let lastScheduleRevision = 0;

/**
 * A number for each fee schedule met, 0 for none: a workspace's schedule is
 * never changed in place (every change makes a new list), so the same list is
 * the same schedule, and a schedule of thousands of rows is never read to tell.
 */
export function scheduleRevision(schedule: Schedule | null | undefined): number {
  if (!schedule?.length) return 0;
  let revision = scheduleRevisions.get(schedule);
  if (revision === undefined) {
    revision = ++lastScheduleRevision;
    scheduleRevisions.set(schedule, revision);
  }
  return revision;
}

/** Rows written as text at a time before the page's thread is given back. */
export const SCHEDULE_SLICE = 10_000;

/** Lets the page's other tasks run (a message to itself: unlike a timer, never held back in a hidden page). */
const nextTask = () =>
  new Promise<void>((resolve) => {
    const { port1, port2 } = new MessageChannel();
    port1.onmessage = () => {
      port1.close();
      resolve();
    };
    port2.postMessage(null);
  });

/**
 * The schedule as JSON text, as `JSON.stringify` writes it, made a slice of
 * rows at a time: a schedule of many rows never holds the page's thread long.
 */
export async function scheduleText(schedule: Schedule): Promise<string> {
  if (schedule.length <= SCHEDULE_SLICE) return JSON.stringify(schedule);
  const parts: string[] = [];
  for (let at = 0; at < schedule.length; at += SCHEDULE_SLICE) {
    if (at > 0) await nextTask();
    parts.push(JSON.stringify(schedule.slice(at, at + SCHEDULE_SLICE)).slice(1, -1));
  }
  return `[${parts.join(',')}]`;
}

/** The keys of each step's inputs: a step runs again only when its key changed. */
export function stepKeys(inputs: DeriveInputs): StepKeys {
  const isolation = JSON.stringify([handles(inputs.remits), handles(inputs.submissions), inputs.tin, inputs.includeUnknownTin]);
  const options = { ...inputs.options, feeSchedule: scheduleRevision(inputs.options.feeSchedule) };
  return {
    isolation,
    analysis: JSON.stringify([isolation, handles(inputs.acks), options]),
    redactor: JSON.stringify([isolation, inputs.mask]),
  };
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** Runs the steps in the engine for the latest inputs, one run at a time. */
export class Deriver {
  private wanted: DeriveInputs | null = null;
  private running = false;
  // Counts the engines lost: a run begun on a lost one is not kept.
  private generation = 0;
  private done = { isolation: '', analysis: '', redactor: '' };
  private current: Derived = emptyDerived;
  // The fee schedule the engine keeps, and the list it was made from: the
  // rows go to the engine again only when the list changed or the engine is new.
  private keptSchedule: { rows: Schedule; key: number } | null = null;

  constructor(
    private readonly engine: () => Promise<AsyncEngine>,
    private readonly publish: (derived: Derived) => void,
  ) {}

  /** Asks for the values of these inputs; resolves when no run is left. */
  request(inputs: DeriveInputs): Promise<void> {
    this.wanted = inputs;
    if (!this.running) return this.run();
    return Promise.resolve();
  }

  /**
   * The engine was lost, and what it kept with it: its values are shown no
   * more, a run begun on it is neither kept nor shown, and the inputs that wait
   * (their files went with it) are not derived.
   */
  forget(): void {
    this.generation += 1;
    this.wanted = null;
    this.done = { isolation: '', analysis: '', redactor: '' };
    this.keptSchedule = null;
    // The mask shown stays as it was until the engine that takes over resets its redactor.
    this.current = { ...emptyDerived, redactor: this.current.redactor };
    this.publish(this.current);
  }

  private async run(): Promise<void> {
    this.running = true;
    try {
      while (this.wanted) {
        const inputs = this.wanted;
        this.wanted = null;
        const generation = this.generation;
        const next = await this.step(inputs);
        if (generation !== this.generation) {
          this.done = { isolation: '', analysis: '', redactor: '' };
          continue;
        }
        // The steps done are kept even when newer inputs arrived meanwhile: the
        // next run skips them and builds on their results.
        this.current = next;
        if (!this.wanted) this.publish(next);
      }
    } finally {
      this.running = false;
    }
  }

  /**
   * The options as the engine takes them: a fee schedule by the key of the one
   * it keeps, which it is given first when it does not keep this one yet.
   */
  private async engineOptions(engine: AsyncEngine, options: AnalysisOptions): Promise<AnalysisOptions> {
    const { feeSchedule, ...rest } = options;
    if (!feeSchedule?.length) return rest;
    if (this.keptSchedule?.rows !== feeSchedule) {
      const generation = this.generation;
      this.keptSchedule = null;
      const { key } = await engine.keepFeeSchedule(await scheduleText(feeSchedule));
      // An engine lost meanwhile took the schedule with it.
      if (generation === this.generation) this.keptSchedule = { rows: feeSchedule, key };
      return { ...rest, feeScheduleKey: key };
    }
    return { ...rest, feeScheduleKey: this.keptSchedule.key };
  }

  private async step(inputs: DeriveInputs): Promise<Derived> {
    const keys = stepKeys(inputs);
    let next: Derived = { ...this.current, error: null, keys };
    let isolated = false;
    try {
      const engine = await this.engine();
      if (keys.isolation !== this.done.isolation) {
        this.done = { isolation: '', analysis: '', redactor: '' };
        const result = await engine.filterByTin(handles(inputs.remits), handles(inputs.submissions), inputs.tin, {
          includeUnknownTin: inputs.includeUnknownTin,
        });
        const bySource = new Map([...inputs.remits, ...inputs.submissions].map((f) => [f.handle, f]));
        const copy = (kept: { handle: number; sourceHandle: number }) => ({
          ...bySource.get(kept.sourceHandle)!,
          handle: kept.handle,
          sourceHandle: kept.sourceHandle,
        });
        next = {
          ...next,
          remits: result.remits.map(copy),
          submissions: result.subs.map(copy),
          counts: {
            excludedRemitPayments: result.excludedRemitPayments,
            excludedSubmissions: result.excludedSubmissions,
            unknownTinPayments: result.unknownTinPayments,
            unknownTinSubmissions: result.unknownTinSubmissions,
          },
          submittedClaims: result.subs.reduce((n, s) => n + s.claimIds.length, 0),
        };
        this.done.isolation = keys.isolation;
      }
      isolated = true;
      // Newer inputs wait (another batch routed while this one was isolated):
      // their run follows at once, and this analysis would never be shown.
      if (this.wanted) return next;
      if (keys.analysis !== this.done.analysis) {
        const analysis =
          next.remits.length || next.submissions.length
            ? await engine.analyzeKeep(
                { remits: handles(next.remits), submissions: handles(next.submissions), acks: handles(inputs.acks) },
                await this.engineOptions(engine, inputs.options),
              )
            : null;
        next = { ...next, analysis };
        this.done.analysis = keys.analysis;
      }
      if (keys.redactor !== this.done.redactor) {
        await engine.resetRedactor(inputs.mask, handles(next.remits), handles(next.submissions));
        next = { ...next, redactor: { enabled: inputs.mask, epoch: next.redactor.epoch + 1 } };
        this.done.redactor = keys.redactor;
      }
      return next;
    } catch (error) {
      // The files stay loaded; the error is shown and the next change tries again.
      // Without an isolation of these inputs, none of earlier inputs stands for it.
      this.done = { isolation: '', analysis: '', redactor: '' };
      this.keptSchedule = null;
      const files = isolated ? next : { ...next, remits: [], submissions: [], counts: emptyDerived.counts, submittedClaims: 0 };
      return { ...files, analysis: null, error: messageOf(error) };
    }
  }
}

/**
 * The derived values of the inputs, recomputed in the engine as they change;
 * `pending` while the values shown are not yet those of the current inputs.
 */
export function useDerived(
  engine: () => Promise<AsyncEngine>,
  inputs: DeriveInputs,
  connection: Pick<EngineConnection, 'onLost' | 'onRenewed'>,
): Derived & { pending: boolean } {
  const [derived, setDerived] = useState<Derived>(emptyDerived);
  const deriver = useRef<Deriver | null>(null);
  deriver.current ??= new Deriver(engine, setDerived);
  const keys = useMemo(() => stepKeys(inputs), [inputs]);
  const latest = useRef(inputs);
  latest.current = inputs;
  // Once the engine worker is lost or replaced, the engine that takes over derives the inputs again.
  const [losses, setLosses] = useState(0);
  useEffect(() => {
    const again = () => {
      deriver.current!.forget();
      setLosses((n) => n + 1);
    };
    const lost = connection.onLost(again);
    const renewed = connection.onRenewed(again);
    return () => {
      lost();
      renewed();
    };
  }, [connection]);
  useEffect(() => {
    void deriver.current!.request(latest.current);
  }, [keys.isolation, keys.analysis, keys.redactor, losses]);
  const pending =
    derived.keys.isolation !== keys.isolation || derived.keys.analysis !== keys.analysis || derived.keys.redactor !== keys.redactor;
  return { ...derived, pending };
}
