// File intake: every file (dropped, chosen, from the shell) goes through
// `intakeFiles`, parsed as one batch by the engine, and its results are routed
// into the state; a batch from the shell (`intakeIncoming`, up to the 500 files
// its queue holds) reaches the engine in runs as the shell's files are read
// (the engine parses one run while the next is read) and is routed as one.
// A file the shell could not read becomes an error line in the shell's words;
// any failure of a batch becomes a file error line for each of its files; the
// parsing flag counts the intakes in flight, so it clears only when the last
// one ends.
import type { IntakeEntry } from '../engine/facade';
import type { AsyncEngine, EngineRoadKind } from '../engine/worker/async_engine';
import type { AppCore } from './app_core';
import { isUnread, type IncomingBatch, type IncomingBytes, type UnreadIncoming } from './bridge';
import { leaveDemo, routeBatch, startDemo, type PendingCsvMapping, type RoutedBatch } from './state';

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
        batch.pendingCsv.push(await pendingMapping(engine, entry.name, entry.rows, core));
      } catch (error) {
        batch.fileErrors.push({ name: entry.name, message: PARSE_FAILED + messageOf(error) });
      }
    }
  }
  return batch;
}

async function pendingMapping(engine: AsyncEngine, name: string, rows: string[][], core: AppCore): Promise<PendingCsvMapping> {
  const header = rows[0] ?? [];
  const templates = core.get().csvTemplates;
  const template = await engine.bestCsvTemplate(header, templates);
  if (template) return { name, rows, mapping: await engine.applyCsvTemplate(header, template), matchedTemplateId: template.id };
  return { name, rows, mapping: await engine.autoMapColumns(header, 'Auto-detect'), matchedTemplateId: null };
}

/** Each file as an error line, for a batch that failed as a whole. */
export const failedBatch = (names: readonly string[], error: unknown): IntakeEntry[] =>
  names.map((name) => ({ type: 'error', name, message: PARSE_FAILED + messageOf(error) }));

const LOST_FILE = 'The engine worker stopped; load the file again.';

/** A batch whose files went with the engine that kept them: each file as an error line. */
function withoutLostFiles(batch: RoutedBatch): RoutedBatch {
  const lost = [...batch.remits, ...batch.submissions, ...batch.acks].map((f) => ({ name: f.name, message: LOST_FILE }));
  return { ...batch, remits: [], submissions: [], acks: [], fileErrors: [...batch.fileErrors, ...lost] };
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
  /** The first pending CSV file, mapped by the user: its claims join the submissions. */
  confirmCsvMapping(mapping: PendingCsvMapping['mapping']): Promise<void>;
  skipCsvMapping(): void;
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

/** One engine call's entries and the road that answered them. */
interface Run {
  entries: IntakeEntry[];
  road: EngineRoadKind;
}

export function createIntake(core: AppCore): Intake {
  const begin = () => core.update((s) => ({ ...s, parsing: s.parsing + 1 }));
  const end = () => core.update((s) => ({ ...s, parsing: s.parsing - 1, progress: s.parsing > 1 ? s.progress : null }));

  async function readAll(files: readonly BatchFile[]) {
    const inputs: { name: string; buffer: ArrayBuffer }[] = [];
    const unread: IntakeEntry[] = [];
    await Promise.all(
      files.map(async (file, i) => {
        // The shell's words for a file it could not read stand as they are.
        if (isUnread(file)) {
          unread.push({ type: 'error', name: file.name, message: file.error });
          return;
        }
        try {
          inputs[i] = { name: file.name, buffer: file instanceof Blob ? await file.arrayBuffer() : bufferOf(file.bytes) };
        } catch (error) {
          unread.push({ type: 'error', name: file.name, message: `Could not read the file: ${messageOf(error)}` });
        }
      }),
    );
    return { inputs: inputs.filter(Boolean), unread };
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
          runs.push({ entries: unread, road: core.road() });
          // A run from the shell goes to the engine at most 200 files a call.
          for (const part of runsOf(inputs, batch.perCall)) {
            const road = core.road();
            const at = before;
            // Files parsed of the whole batch (a zip counts its entries).
            const result = await engine.intakeFiles(part, (done, count) =>
              core.update((s) => ({ ...s, progress: { done: at + done, total: total - part.length + count } })),
            );
            runs.push({ entries: result.entries, road });
            ms += result.ms;
            before += part.length;
          }
          before += unread.length;
        }
        start();
        // In process the time includes loading the engine.
        if (core.road() === 'in-process') ms = Math.round(core.now() - started);
      } catch (error) {
        start();
        runs.splice(0, runs.length, { entries: failedBatch(batch.names, error), road: core.road() });
      }
      let routed: RoutedBatch = { remits: [], submissions: [], acks: [], fileErrors: [], pendingCsv: [] };
      const sorted = [];
      for (const run of runs) sorted.push({ batch: await sortEntries(engine, run.entries, core), road: run.road });
      // A worker lost meanwhile (while later runs were parsed or the CSV files
      // mapped) took the files it kept with it.
      for (const run of sorted) routed = joinBatches(routed, core.road() !== run.road ? withoutLostFiles(run.batch) : run.batch);
      core.update((s) => ({ ...routeBatch(s, routed, replace, core.now()), parseMs: ms }));
    } finally {
      if (begun) end();
    }
  }

  return {
    intakeFiles: (files) => intake({ names: files.map((f) => f.name), runs: [files], perCall: Infinity }),
    intakeIncoming: (batch) => {
      const files = Array.isArray(batch) ? { names: batch.map((f) => f.name), runs: [batch] } : (batch as Omit<BatchFiles, 'perCall'>);
      return intake({ ...files, perCall: ENGINE_BATCH_FILES });
    },

    async loadDemo() {
      const started = core.now();
      try {
        const engine = await core.engine();
        const { entries } = await engine.intakeDemoFiles();
        const batch = await sortEntries(engine, entries, core);
        core.update((s) => startDemo(s, batch, Math.round(core.now() - started), core.now()));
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
        const file = await engine.intakeCsv(first.rows, mapping, first.name);
        core.update((s) => ({ ...s, submissions: [...s.submissions, file] }));
      } catch (error) {
        core.update((s) => ({ ...s, fileErrors: [...s.fileErrors, { name: first.name, message: messageOf(error) }] }));
      }
    },

    skipCsvMapping() {
      core.update((s) => ({ ...s, pendingCsv: s.pendingCsv.slice(1) }));
    },
  };
}

