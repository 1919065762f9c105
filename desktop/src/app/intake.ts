// File intake: every file (dropped, chosen, from the shell) goes through
// `intakeFiles`, parsed as one batch by the engine, and its results are routed
// into the state; a batch from the shell (`intakeIncoming`, up to the 500 files
// its queue holds) reaches the engine in runs as the shell's files are read
// (the engine parses one run while the next is read) and is routed as one.
// A file the shell could not read becomes an error line in the shell's words;
// any failure of a batch becomes a file error line for each of its files; the
// parsing flag counts the intakes in flight, so it clears only when the last
// one ends. A batch keeps where each of its files came from (the file's handle,
// or the shell's path; never the bytes once the engine has them): when the
// engine traps before the batch is routed, what it took in went with it, and
// the batch is taken in again, once, by the engine that took over. The routed
// batch is a step of the load, which `retakeLoad` takes in again the same way.
import { isEngineFault, type AsyncEngine, type EngineRoadKind } from '../engine/worker/async_engine';
import type { CsvEntry, IntakeEntry } from '../engine/facade';
import type { AppCore } from './app_core';
import { desktopBridge, isUnread, READS_IN_FLIGHT, type IncomingBatch, type IncomingBytes, type UnreadIncoming } from './bridge';
import { importedText, importFellShort, importLeftRowsOut, type CsvImported } from './csv_mapping/csv_outcomes';
import { ipcErrorText } from './ipc';
import {
  leaveDemo,
  routeBatch,
  startDemo,
  type FileSource,
  type LoadStep,
  type PendingCsvMapping,
  type RetakenLoad,
  type RoutedBatch,
} from './state';

export const PARSE_FAILED = 'Parse failed: ';

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

/**
 * A batch's entries sorted by kind. A CSV file gets its mapping from the
 * templates at routing time; when that fails, it becomes an error line.
 */
export async function sortEntries(engine: AsyncEngine | undefined, entries: IntakeEntry[], core: AppCore): Promise<RoutedBatch> {
  const batch: RoutedBatch = { remits: [], submissions: [], acks: [], fileErrors: [], pendingCsv: [] };
  for (const entry of entries) {
    if (entry.type === '835') batch.remits.push(entry.file);
    else if (entry.type === '837') batch.submissions.push(entry.file);
    else if (entry.type === 'ack') batch.acks.push(entry.file);
    else if (entry.type === 'error') batch.fileErrors.push({ name: entry.name, message: entry.message });
    else {
      try {
        if (!engine) throw new Error('the engine is not available');
        batch.pendingCsv.push(await pendingMapping(engine, entry, core));
      } catch (error) {
        batch.fileErrors.push({ name: entry.name, message: PARSE_FAILED + messageOf(error) });
      }
    }
  }
  return batch;
}

async function pendingMapping(engine: AsyncEngine, entry: CsvEntry, core: AppCore): Promise<PendingCsvMapping> {
  const { name, rows, lines, headerFound, notText } = entry;
  const header = rows[0] ?? [];
  const templates = core.get().csvTemplates;
  const template = await engine.bestCsvTemplate(header, templates);
  const pending = { name, rows, lines, headerFound, notText };
  if (template) return { ...pending, mapping: await engine.applyCsvTemplate(header, template), matchedTemplateId: template.id };
  return { ...pending, mapping: await engine.autoMapColumns(header, 'Auto-detect'), matchedTemplateId: null };
}

/** Each file as an error line, for a batch that failed as a whole. */
export const failedBatch = (names: readonly string[], error: unknown): IntakeEntry[] =>
  names.map((name) => ({ type: 'error', name, message: PARSE_FAILED + messageOf(error) }));

/** What became of the engine that took in a run's files, by the time the batch is routed. */
type RunFate = 'kept' | 'lost' | 'restarted' | 'faulted';

// A file of a run whose engine went, by what became of it.
const GONE_FILE: Record<Exclude<RunFate, 'kept'>, string> = {
  lost: 'The engine worker stopped; load the file again.',
  restarted: 'The engine was restarted; load the file again.',
  faulted: 'The engine stopped with an internal error twice in a row; load the file again.',
};

/** A file that could not be read again for the engine that took over from one that trapped. */
export const notReadAgain = (reason: string) =>
  `Could not be read again after the engine stopped with an internal error (${reason}); load the file again.`;

/** A batch whose files went with the engine that kept them: each file as an error line. */
function withoutGoneFiles(batch: RoutedBatch, fate: Exclude<RunFate, 'kept'>): RoutedBatch {
  const gone = [...batch.remits, ...batch.submissions, ...batch.acks].map((f) => ({ name: f.name, message: GONE_FILE[fate] }));
  return { ...batch, remits: [], submissions: [], acks: [], fileErrors: [...batch.fileErrors, ...gone] };
}

const joinBatches = (a: RoutedBatch, b: RoutedBatch): RoutedBatch => ({
  remits: [...a.remits, ...b.remits],
  submissions: [...a.submissions, ...b.submissions],
  acks: [...a.acks, ...b.acks],
  fileErrors: [...a.fileErrors, ...b.fileErrors],
  pendingCsv: [...a.pendingCsv, ...b.pendingCsv],
});

/** The most files one engine batch reads; it names the rest "<N> more files". */
export const ENGINE_BATCH_FILES = 200;

export interface Intake {
  intakeFiles(files: readonly File[]): Promise<void>;
  /**
   * A batch the shell handed over, as many files as its queue holds: each run
   * goes to the engine as it is read (a list of files, in runs of 200), and
   * the whole batch is routed as one.
   */
  intakeIncoming(batch: Pick<IncomingBatch, 'names' | 'runs'> | readonly (IncomingBytes | UnreadIncoming)[]): Promise<void>;
  loadDemo(): Promise<void>;
  /**
   * Takes the steps of a load in again, in order, on the engine now serving:
   * their files (only those held: what could not be read or parsed was told
   * when it was loaded), with a line for each file that cannot be read again,
   * the steps that brought files, and their parse time (as a batch's is
   * counted). Rejects when the engine fails meanwhile.
   */
  retakeLoad(steps: readonly LoadStep[]): Promise<RetakenLoad>;
  /**
   * The first pending CSV file, mapped by the user: its claims join the
   * submissions, and what its import took and left out is told.
   */
  confirmCsvMapping(mapping: PendingCsvMapping['mapping']): Promise<void>;
  /** Drops the pending CSV file the dialog showed (only that one), told as not imported. */
  skipCsvMapping(entry: PendingCsvMapping): void;
}

/** A file of a batch: dropped or chosen, read by the shell, or one the shell could not read. */
type BatchFile = File | IncomingBytes | UnreadIncoming;

/** A batch's files: their names, and the files in runs, all at once or as they are read. */
interface BatchFiles {
  names: readonly string[];
  runs: Iterable<readonly BatchFile[]> | AsyncIterable<readonly BatchFile[]>;
  /** The most files of one engine call (a drop is one call: the engine reads 200 and names the rest). */
  perCall: number;
}

/** A list of files in runs of `size` (the whole list for an unbounded size). */
function* runsOf<T>(files: readonly T[], size: number): Generator<readonly T[]> {
  for (let at = 0; at < files.length; at += size) yield files.slice(at, at + size);
}

/** The bytes' own buffer (handed to the engine worker), copied only when they are a part of a larger one. */
const bufferOf = (bytes: Uint8Array<ArrayBuffer>): ArrayBuffer =>
  bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength ? bytes.buffer : bytes.slice().buffer;

/** A file read for an engine call, and where it came from. */
interface Input {
  name: string;
  buffer: ArrayBuffer;
  source: FileSource;
}

const sourceOf = (file: File | IncomingBytes): FileSource =>
  file instanceof Blob ? { file } : { path: file.path ?? '', name: file.name };

const nameOf = (source: FileSource) => ('file' in source ? source.file.name : source.name);

/**
 * One engine call's entries (or a run's lines for files that could not be
 * read), the road and the engine (by its count of changes) that answered, and
 * where the call's files came from.
 */
interface Run {
  entries: IntakeEntry[];
  road: EngineRoadKind;
  changes: number;
  sources: FileSource[] | null;
}

const HELD_TYPES: ReadonlySet<IntakeEntry['type']> = new Set(['835', '837', 'ack']);

export function createIntake(core: AppCore, readAgain = desktopBridge.readAgain): Intake {
  const begin = () => core.update((s) => ({ ...s, parsing: s.parsing + 1 }));
  const end = () => core.update((s) => ({ ...s, parsing: s.parsing - 1, progress: s.parsing > 1 ? s.progress : null }));
  const progress = (done: number, total: number) => core.update((s) => ({ ...s, progress: { done, total } }));
  const serving = () => ({ road: core.road(), changes: core.engineChanges().length });
  /**
   * The parse time of work begun at `started`: the engine's own time for it
   * (`engineMs`) in a worker; in process, the time it took, loading the engine
   * included.
   */
  const parseTime = (engineMs: number, started: number) => (core.road() === 'in-process' ? Math.round(core.now() - started) : engineMs);

  /** What became of the engine that answered the run. */
  function fateOf(run: Pick<Run, 'road' | 'changes'>): RunFate {
    if (core.road() !== run.road) return 'lost';
    const since = core.engineChanges().slice(run.changes);
    if (!since.length) return 'kept';
    if (since.includes('lost')) return 'lost';
    return since.every((change) => change === 'fault') ? 'faulted' : 'restarted';
  }

  async function readAll(files: readonly BatchFile[]) {
    const inputs: Input[] = [];
    const unread: IntakeEntry[] = [];
    await Promise.all(
      files.map(async (file, i) => {
        // The shell's words for a file it could not read stand as they are.
        if (isUnread(file)) {
          unread.push({ type: 'error', name: file.name, message: file.error });
          return;
        }
        try {
          inputs[i] = { name: file.name, buffer: file instanceof Blob ? await file.arrayBuffer() : bufferOf(file.bytes), source: sourceOf(file) };
        } catch (error) {
          unread.push({ type: 'error', name: file.name, message: `Could not read the file: ${messageOf(error)}` });
        }
      }),
    );
    return { inputs: inputs.filter(Boolean), unread };
  }

  /** Reads the files again from where they came from, a few side by side; a line for each that cannot be. */
  async function readSources(sources: readonly FileSource[]) {
    const inputs: Input[] = [];
    const lost: IntakeEntry[] = [];
    let next = 0;
    const reader = async () => {
      while (next < sources.length) {
        const at = next++;
        const source = sources[at]!;
        const name = nameOf(source);
        try {
          let buffer: ArrayBuffer;
          if ('file' in source) buffer = await source.file.arrayBuffer();
          else if (source.path && readAgain) buffer = bufferOf(await readAgain(source.path));
          else throw new Error('it was not kept to be read again');
          inputs[at] = { name, buffer, source };
        } catch (error) {
          lost.push({ type: 'error', name, message: notReadAgain(ipcErrorText(error)) });
        }
      }
    };
    await Promise.all(Array.from({ length: Math.min(READS_IN_FLIGHT, sources.length) }, reader));
    return { inputs: inputs.filter(Boolean), lost };
  }

  /** One engine call over files read from their sources again, with the engine's time; rejects when the engine fails meanwhile. */
  async function takeInAgain(engine: AsyncEngine, sources: readonly FileSource[], onProgress?: (done: number, total: number) => void) {
    const { inputs, lost } = await readSources(sources);
    const { entries, ms } = inputs.length
      ? await engine.intakeFiles(
          inputs.map(({ name, buffer }) => ({ name, buffer })),
          onProgress,
        )
      : { entries: [] as IntakeEntry[], ms: 0 };
    return { entries, lost, ms };
  }

  /** A run's files taken in again by the engine now serving, and its parse time; a line for each when it fails too. */
  async function retake(engine: AsyncEngine, sources: FileSource[]): Promise<{ run: Run; ms: number }> {
    const at = serving();
    const started = core.now();
    try {
      const { entries, lost, ms } = await takeInAgain(engine, sources, progress);
      return { run: { entries: [...entries, ...lost], ...at, sources }, ms: parseTime(ms, started) };
    } catch (error) {
      const message = isEngineFault(error) ? GONE_FILE.faulted : PARSE_FAILED + messageOf(error);
      const entries: IntakeEntry[] = sources.map((source) => ({ type: 'error', name: nameOf(source), message }));
      return { run: { entries, ...serving(), sources }, ms: 0 };
    }
  }

  async function intake(batch: BatchFiles) {
    if (!batch.names.length) return;
    const replace = core.get().demo;
    // The parsing line shows from the first run on (until then, the reading line).
    let begun = false;
    const start = () => {
      if (begun) return;
      begun = true;
      begin();
      core.update(leaveDemo);
    };
    try {
      const started = core.now();
      const runs: Run[] = [];
      let ms = 0;
      let engine: AsyncEngine | undefined;
      try {
        engine = await core.engine();
        const total = batch.names.length;
        let before = 0;
        for await (const files of batch.runs) {
          start();
          const { inputs, unread } = await readAll(files);
          runs.push({ entries: unread, ...serving(), sources: null });
          // A run from the shell goes to the engine at most 200 files a call.
          for (const part of runsOf(inputs, batch.perCall)) {
            const at = serving();
            const first = before;
            let entries: IntakeEntry[] = [];
            try {
              // Files parsed of the whole batch (a zip counts its entries).
              const result = await engine.intakeFiles(
                part.map(({ name, buffer }) => ({ name, buffer })),
                (done, count) => progress(first + done, total - part.length + count),
              );
              entries = result.entries;
              ms += result.ms;
            } catch (error) {
              // The engine trapped: its files are taken in again below, by the engine that took over.
              if (!isEngineFault(error)) throw error;
            }
            runs.push({ entries, ...at, sources: part.map((input) => input.source) });
            before += part.length;
          }
          before += unread.length;
        }
        start();
        ms = parseTime(ms, started);
      } catch (error) {
        start();
        runs.splice(0, runs.length, { entries: failedBatch(batch.names, error), ...serving(), sources: null });
      }
      // The CSV files are mapped; an engine that trapped meanwhile (while later
      // runs were parsed or the CSV files mapped, or in another call) took the
      // runs' files with it, and they are taken in again once (the batch's
      // parse time then counts what the engine that took over parsed).
      let sorted: RoutedBatch[] = [];
      for (let attempt = 0; ; attempt += 1) {
        sorted = [];
        for (const run of runs) sorted.push(await sortEntries(engine, run.entries, core));
        const faulted = runs.filter((run) => run.sources && fateOf(run) === 'faulted');
        if (!faulted.length || attempt > 0 || !engine) break;
        for (const run of faulted) {
          const again = await retake(engine, run.sources!);
          Object.assign(run, again.run);
          ms += again.ms;
        }
      }
      // A worker lost or replaced meanwhile took the files it kept with it.
      let routed: RoutedBatch = { remits: [], submissions: [], acks: [], fileErrors: [], pendingCsv: [] };
      runs.forEach((run, i) => {
        const fate = fateOf(run);
        routed = joinBatches(routed, fate === 'kept' ? sorted[i]! : withoutGoneFiles(sorted[i]!, fate));
      });
      const source: LoadStep = { kind: 'files', calls: runs.flatMap((run) => (run.sources && fateOf(run) === 'kept' ? [run.sources] : [])) };
      core.update((s) => ({ ...routeBatch(s, { ...routed, source }, replace, core.now()), parseMs: ms }));
    } finally {
      if (begun) end();
    }
  }

  async function retakeLoad(steps: readonly LoadStep[]): Promise<RetakenLoad> {
    const started = core.now();
    const engine = await core.engine();
    const taken: RetakenLoad = { remits: [], submissions: [], acks: [], fileErrors: [], pendingCsv: [], steps: [], ms: 0 };
    const total = steps.reduce((n, step) => n + (step.kind === 'files' ? step.calls.reduce((m, call) => m + call.length, 0) : 1), 0);
    let before = 0;
    for (const step of steps) {
      const entries: IntakeEntry[] = [];
      if (step.kind === 'files') {
        for (const call of step.calls) {
          const first = before;
          const { entries: parsed, lost, ms } = await takeInAgain(engine, call, (done) => progress(first + done, total));
          entries.push(...parsed.filter((entry) => HELD_TYPES.has(entry.type)), ...lost);
          taken.ms += ms;
          before += call.length;
        }
      } else if (step.kind === 'csv') {
        // What its import left out was told when it was mapped; the step keeps it.
        entries.push({ type: '837', file: (await engine.intakeCsv(step.rows, step.mapping, step.name, step.lines)).file });
        before += 1;
      } else {
        const demo = await engine.intakeDemoFiles();
        entries.push(...demo.entries.filter((entry) => HELD_TYPES.has(entry.type)));
        taken.ms += demo.ms;
        before += 1;
      }
      const sorted = await sortEntries(engine, entries, core);
      Object.assign(taken, joinBatches(taken, sorted));
      if (sorted.remits.length || sorted.submissions.length || sorted.acks.length) taken.steps.push(step);
    }
    taken.ms = parseTime(taken.ms, started);
    return taken;
  }

  return {
    intakeFiles: (files) => intake({ names: files.map((f) => f.name), runs: [files], perCall: Infinity }),
    intakeIncoming: (batch) => {
      const files = Array.isArray(batch) ? { names: batch.map((f) => f.name), runs: [batch] } : (batch as Omit<BatchFiles, 'perCall'>);
      return intake({ ...files, perCall: ENGINE_BATCH_FILES });
    },
    retakeLoad,

    async loadDemo() {
      const started = core.now();
      try {
        const engine = await core.engine();
        for (let attempt = 0; ; attempt += 1) {
          const at = serving();
          let batch: RoutedBatch | null = null;
          try {
            const { entries } = await engine.intakeDemoFiles();
            batch = await sortEntries(engine, entries, core);
          } catch (error) {
            if (!isEngineFault(error)) throw error;
          }
          const fate = fateOf(at);
          if (batch && fate === 'kept') {
            core.update((s) => startDemo(s, batch, Math.round(core.now() - started), core.now()));
            return;
          }
          // The engine trapped meanwhile: once more, on the engine that took over.
          if (fate !== 'faulted' || attempt > 0) throw new Error(GONE_FILE[fate === 'kept' ? 'faulted' : fate]);
        }
      } catch (error) {
        core.update((s) => ({ ...s, fileErrors: [...s.fileErrors, { name: 'Sample data', message: messageOf(error) }] }));
      }
    },

    async confirmCsvMapping(mapping) {
      const first = core.get().pendingCsv[0];
      if (!first) return;
      core.update((s) => ({ ...s, pendingCsv: s.pendingCsv.slice(1) }));
      try {
        const engine = await core.engine();
        const changes = core.engineChanges().length;
        const { file, skips, leftOut } = await engine.intakeCsv(first.rows, mapping, first.name, first.lines);
        const imported: CsvImported = {
          rows: Math.max(0, first.rows.length - 1),
          claims: file.claims,
          skips,
          leftOut,
          lines: file.lines,
          ...(first.notText?.count ? { notText: first.notText } : {}),
        };
        const step: LoadStep = { kind: 'csv', name: first.name, rows: first.rows, lines: first.lines, mapping, imported };
        // An engine replaced meanwhile took the file with it: it waits for its mapping again.
        if (core.engineChanges().length !== changes) core.update((s) => ({ ...s, pendingCsv: [first, ...s.pendingCsv] }));
        else
          core.update((s) => ({
            ...s,
            submissions: [...s.submissions, file],
            load: [...s.load, step],
            csvNotImported: s.csvNotImported.filter((name) => name !== first.name),
            // An import that fell short, and one that left rows out by design, are told beside the files while
            // it is loaded (CsvNotices): as a warning, and in the success tone; a full one in passing.
            toast: importFellShort(imported) || importLeftRowsOut(imported) ? s.toast : importedText(first.name, imported),
          }));
      } catch (error) {
        if (isEngineFault(error)) core.update((s) => ({ ...s, pendingCsv: [first, ...s.pendingCsv] }));
        else core.update((s) => ({ ...s, fileErrors: [...s.fileErrors, { name: first.name, message: messageOf(error) }] }));
      }
    },

    skipCsvMapping(entry) {
      core.update((s) =>
        s.pendingCsv.includes(entry)
          ? {
              ...s,
              pendingCsv: s.pendingCsv.filter((pending) => pending !== entry),
              csvNotImported: s.csvNotImported.includes(entry.name) ? s.csvNotImported : [...s.csvNotImported, entry.name],
            }
          : s,
      );
    },
  };
}

