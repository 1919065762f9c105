// File intake: every file (dropped, chosen, from the shell) goes through
// `intakeFiles`, parsed as one batch by the engine, and its results are routed
// into the state. Any failure of a batch becomes a file error line for each of
// its files; the parsing flag counts the intakes in flight, so it clears only
// when the last one ends.
import type { IntakeEntry } from '../engine';
import type { AsyncEngine } from '../engine/async_engine';
import type { AppCore } from './app_core';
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

export interface Intake {
  intakeFiles(files: readonly File[]): Promise<void>;
  loadDemo(): Promise<void>;
  /** The first pending CSV file, mapped by the user: its claims join the submissions. */
  confirmCsvMapping(mapping: PendingCsvMapping['mapping']): Promise<void>;
  skipCsvMapping(): void;
}

export function createIntake(core: AppCore): Intake {
  const begin = () => core.update((s) => ({ ...s, parsing: s.parsing + 1 }));
  const end = () => core.update((s) => ({ ...s, parsing: s.parsing - 1, progress: s.parsing > 1 ? s.progress : null }));

  async function readAll(files: readonly File[]) {
    const inputs: { name: string; buffer: ArrayBuffer }[] = [];
    const unread: IntakeEntry[] = [];
    await Promise.all(
      files.map(async (file, i) => {
        try {
          inputs[i] = { name: file.name, buffer: await file.arrayBuffer() };
        } catch (error) {
          unread.push({ type: 'error', name: file.name, message: `Could not read the file: ${messageOf(error)}` });
        }
      }),
    );
    return { inputs: inputs.filter(Boolean), unread };
  }

  return {
    async intakeFiles(files) {
      if (!files.length) return;
      begin();
      const replace = core.get().demo;
      core.update(leaveDemo);
      try {
        const started = core.now();
        let entries: IntakeEntry[];
        let ms = 0;
        let engine: AsyncEngine | undefined;
        let road = core.road();
        try {
          engine = await core.engine();
          const { inputs, unread } = await readAll(files);
          road = core.road();
          const result = inputs.length
            ? await engine.intakeFiles(inputs, (done, total) => core.update((s) => ({ ...s, progress: { done, total } })))
            : { entries: [], ms: 0 };
          entries = [...unread, ...result.entries];
          // In process the time includes loading the engine.
          ms = core.road() === 'in-process' ? Math.round(core.now() - started) : result.ms;
        } catch (error) {
          entries = failedBatch(files.map((f) => f.name), error);
        }
        let batch = await sortEntries(engine, entries, core);
        // A worker lost while the CSV files were mapped took the batch's files with it.
        if (core.road() !== road) batch = withoutLostFiles(batch);
        core.update((s) => ({ ...routeBatch(s, batch, replace, core.now()), parseMs: ms }));
      } finally {
        end();
      }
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

