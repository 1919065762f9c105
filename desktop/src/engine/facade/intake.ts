// The page's intake: one engine call parses a batch (zips, decoding, sniffing,
// the 200-file cap) and keeps every X12 file in the engine store. What comes
// back is, per file, its handle and summary (never its records), a CSV file's
// rows for the column mapping, or an error.
import type { EngineCore } from './core';
import { checkedFiles } from './batch_files';
import type { CsvColumnMapping, CsvEntry, DemoFileSet, ParseInputFile } from './format_types';
import { utcToday } from './demo';
import type { LeftOutRows, ParseIssue, RowSkips } from './types';
import type { EngineHandle } from './store';

export type FileKind = '835' | '837P' | '837I' | '837D' | 'CSV' | '277CA' | '999';

/** One payee of a remittance file: its tax ID, else its NPI (trimmed), and the first name shown with it. */
export interface PayeeKey {
  key: string;
  name: string;
}

/** What the page holds of a file the engine keeps. Amounts in cents. */
export interface FileSummary {
  handle: EngineHandle;
  /** The file id: r1, s2, a3, csv4 ... */
  id: string;
  name: string;
  kind: FileKind;
  /** Bytes read. */
  size: number;
  /** 835: transactions. */
  payments: number;
  /** 835 claims, submitted claims, or 277CA claim statuses. */
  claims: number;
  /** Service lines of an 835 or of submitted claims. */
  lines: number;
  /** 835: the payments' BPR02; submissions: the claims' charges. */
  amount: number;
  /** File and payment issues together. */
  issueCount: number;
  /** The first 20 of them. */
  issues: ParseIssue[];
  /** 835 only, in the order first seen. */
  payees: PayeeKey[];
}

/**
 * A practice-management CSV file taken in with the user's mapping: what it
 * holds, the rows it left out because something in them could not be read and
 * why, and the rows it left out by design.
 */
export interface CsvIntake {
  file: FileSummary;
  skips: RowSkips;
  leftOut: LeftOutRows;
}

export type IntakeEntry =
  | { type: '835'; file: FileSummary }
  | { type: '837'; file: FileSummary }
  | { type: 'ack'; file: FileSummary }
  | CsvEntry
  | { type: 'error'; name: string; message: string };

export interface IntakeResult {
  entries: IntakeEntry[];
  /** The engine's time for the batch, whole milliseconds. */
  ms: number;
}

/** Files parsed of total, reported as a long batch goes. */
export type IntakeProgress = (done: number, total: number) => void;

// Reports at most this often (and always the last file).
const PROGRESS_INTERVAL_MS = 50;

export function intakeApi(core: EngineCore) {
  const module = core.module as typeof core.module & { qvProgress?: IntakeProgress };
  /**
   * Parses the files as one batch and keeps what was read in the engine.
   * One entry per file in batch order (zip entries in place of their archive,
   * "<N> more files" past the cap); never raises for a defect of a file.
   */
  function intakeFiles(files: readonly ParseInputFile[], onProgress?: IntakeProgress): IntakeResult {
    const checked = checkedFiles(files);
    const buffers = checked.map((f) => f.bytes);
    const args = {
      files: checked.map((f) => ({ name: f.name, size: f.bytes.byteLength })),
      progress: onProgress !== undefined,
    };
    let last = 0;
    if (onProgress)
      module.qvProgress = (done, total) => {
        const now = performance.now();
        if (done === total || now - last >= PROGRESS_INTERVAL_MS) {
          last = now;
          onProgress(done, total);
        }
      };
    const started = performance.now();
    try {
      const entries = core.json('intake_files', args, buffers);
      return { entries, ms: Math.round(performance.now() - started) };
    } finally {
      delete module.qvProgress;
    }
  }
  return {
    intakeFiles,
    /** The four sample files for `today` (default: the current UTC date), taken in like any batch. */
    intakeDemoFiles(today: string = utcToday()): IntakeResult {
      const { files } = core.json('build_demo_files', { today });
      const encoder = new TextEncoder();
      return intakeFiles(files.map((f) => ({ name: f.name, buffer: encoder.encode(f.text) })));
    },
    /**
     * A CSV file whose columns the user mapped, converted to claims and kept
     * (ids csv1, csv2 ...), with the rows it left out and why, each named by
     * the line it starts on (`lines`, as the entry gave them; else 1, 2, 3 ...).
     */
    intakeCsv(rows: string[][], mapping: CsvColumnMapping, name: string, lines?: readonly number[]): CsvIntake {
      return core.json('intake_csv', { rows, lines, mapping, name });
    },
    /**
     * Runs the road of a user's files once over `copies` copies of the sample
     * files and keeps nothing: in WebAssembly the engine's code is optimised
     * once it has run a while, so a fresh engine's first real files are then
     * read at full speed.
     */
    warmUp(copies?: number): void {
      core.json('warm_up', { copies });
    },
    /** Releases held files (and isolated copies); unknown handles are skipped. */
    releaseFiles(handles: readonly EngineHandle[]): void {
      for (const handle of handles) core.json('store_release', { handle });
    },
  };
}
