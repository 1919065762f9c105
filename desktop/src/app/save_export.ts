// Every export leaves the page through `saveExport`: on the desktop the bytes go
// to the shell, which asks where to save them; in a browser page they download.
// Either way the caller learns how the save ended, and only then may say that
// a file was saved. This file also names every export file.
import { desktopBridge, type SaveEnd, type SaveInPieces } from './bridge';
import type { SaveOutcome } from './ipc';
import { saveFailed, saveWent } from './save_failures';

export type { SaveOutcome };

export type ExportKind =
  | 'workbook'
  | 'linesCsv'
  | 'layoutCsv'
  | 'deadlines'
  | 'monthlyReport'
  | 'appealDocx'
  | 'appealPdf'
  | 'claimExtract'
  | 'qboDeposits'
  | 'quickbooksIif'
  | 'rawX12'
  | 'vaultBundle'
  | 'csvTemplates';

export interface ExportNaming {
  /** The current UTC date, YYYY-MM-DD. */
  date: string;
  /** Masking on: the mark `_redacted` where the kind carries it. */
  masked: boolean;
  /** A layout CSV's layout name. */
  layoutName?: string;
  /** An appeal letter's or extract's PCN as it shows it (masked when masking is on). */
  pcn?: string;
}

const mark = (n: ExportNaming) => (n.masked ? '_redacted' : '');

/** The longest file name, in bytes, that Linux file systems (and most others) take. */
export const MAX_FILE_NAME_BYTES = 255;

/**
 * A layout's name for a file: lower case, runs of other characters as one "_",
 * no "_" at the ends; at most `max` characters (all ASCII, so as many bytes),
 * cut without leaving a "_" at the end.
 */
export function layoutSlug(name: string, max = Infinity): string {
  const slug = name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '_')
    .replace(/^_|_$/g, '')
    .slice(0, Math.max(0, max))
    .replace(/_$/, '');
  return slug || 'export';
}

/** The layout CSV's name: its layout's part cut so that the whole name fits in a file name. */
function layoutCsvName(n: ExportNaming): string {
  const head = 'quorvane_';
  const tail = `_${n.date}${mark(n)}.csv`;
  return `${head}${layoutSlug(n.layoutName ?? '', MAX_FILE_NAME_BYTES - head.length - tail.length)}${tail}`;
}

/** A PCN for a file name: "claim" when there is none; only ASCII letters, digits, "_" and "-" kept. */
export function pcnSlug(pcn: string | undefined): string {
  return (pcn || 'claim').replace(/[^A-Za-z0-9_-]/g, '');
}

const XLSX = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
const DOCX = 'application/vnd.openxmlformats-officedocument.wordprocessingml.document';
const CSV = 'text/csv;charset=utf-8';

/** Each kind's file name and media type. */
export const exportKinds: Record<ExportKind, { name: (n: ExportNaming) => string; mimeType: string }> = {
  workbook: { name: (n) => `quorvane_${n.date}${mark(n)}.xlsx`, mimeType: XLSX },
  linesCsv: { name: (n) => `quorvane_lines_${n.date}${mark(n)}.csv`, mimeType: CSV },
  layoutCsv: { name: layoutCsvName, mimeType: CSV },
  deadlines: { name: (n) => `quorvane_deadlines_${n.date}.ics`, mimeType: 'text/calendar' },
  monthlyReport: { name: (n) => `quorvane_monthly_report_${n.date}${mark(n)}.pdf`, mimeType: 'application/pdf' },
  appealDocx: { name: (n) => `quorvane_appeal_${pcnSlug(n.pcn)}.docx`, mimeType: DOCX },
  appealPdf: { name: (n) => `quorvane_appeal_${pcnSlug(n.pcn)}.pdf`, mimeType: 'application/pdf' },
  claimExtract: { name: (n) => `quorvane_eob_${pcnSlug(n.pcn)}${mark(n)}.pdf`, mimeType: 'application/pdf' },
  qboDeposits: { name: (n) => `quorvane_qbo_deposits_${n.date}.csv`, mimeType: CSV },
  quickbooksIif: { name: (n) => `quorvane_quickbooks_${n.date}.iif`, mimeType: 'text/plain;charset=utf-8' },
  rawX12: { name: (n) => `quorvane_raw_${n.masked ? 'redacted' : 'original'}_${n.date}.txt`, mimeType: 'text/plain' },
  vaultBundle: { name: (n) => `quorvane_vault_${n.date}.quorvane.json`, mimeType: 'application/json' },
  csvTemplates: { name: (n) => `quorvane_csv_templates_${n.date}.json`, mimeType: 'application/json' },
};

/** The current UTC calendar date (so an evening export west of Greenwich carries tomorrow's date). */
export const utcDate = (now: Date = new Date()): string => now.toISOString().slice(0, 10);

export function exportFileName(kind: ExportKind, naming: Omit<ExportNaming, 'date'> & { date?: string }): string {
  return exportKinds[kind].name({ ...naming, date: naming.date ?? utcDate() });
}

// How long a download's object address lives after the click.
const REVOKE_AFTER_MS = 2000;
// Bytes beyond this are made into a download's Blob off the page's thread.
const LARGE_DOWNLOAD = 4 << 20;

/**
 * The download's Blob. Copying a large file into a Blob would hold the page's
 * thread (about 20 ms for 30 MB), so its bytes are handed over to a worker
 * that makes it; where none starts, it is made here.
 */
function downloadBlob(bytes: Uint8Array, type: string): Promise<Blob> {
  const here = () => new Blob([bytes as Uint8Array<ArrayBuffer>], { type });
  if (bytes.byteLength < LARGE_DOWNLOAD || typeof Worker !== 'function') return Promise.resolve(here());
  return new Promise((resolve, reject) => {
    let worker: Worker;
    try {
      worker = new Worker(new URL('./blob.worker.ts', import.meta.url), { type: 'module', name: 'download' });
    } catch {
      return resolve(here());
    }
    let handedOver = false;
    worker.addEventListener('message', (event: MessageEvent<'ready' | Blob>) => {
      if (event.data === 'ready') {
        const whole = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength;
        const own = whole ? bytes : bytes.slice();
        worker.postMessage({ bytes: own, type }, [own.buffer as ArrayBuffer]);
        handedOver = true;
        return;
      }
      worker.terminate();
      resolve(event.data);
    });
    // A worker that does not run never had the bytes: the Blob is made here.
    worker.addEventListener('error', (event) => {
      worker.terminate();
      if (handedOver) reject(new Error(event.message || 'the download could not be made'));
      else resolve(here());
    });
  });
}

function download(fileName: string, blob: Blob): void {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), REVOKE_AFTER_MS);
}

/**
 * Follows a save to its end: a failure is told in the page until the same
 * file is saved (save_failures.ts); the outcome is answered, never a rejection.
 */
function told(fileName: string, saving: Promise<SaveEnd>): Promise<SaveOutcome> {
  return saving.then(
    (end) => {
      if (end === 'saved') saveWent(fileName);
      return end;
    },
    (error: unknown) => {
      saveFailed(fileName, error);
      return 'failed';
    },
  );
}

/**
 * Hands the content to the shell (desktop) or downloads it (browser), and
 * answers how the save ended: 'saved' once the file was written (in a browser
 * page, once the download was handed to the browser: nothing more can be
 * known there), 'cancelled' when the user cancelled the save dialog, 'failed'
 * when it was not saved, which is then already told in the page's list of
 * exports that were not saved (a failed write also in the shell's "Save
 * failed" dialog). Never rejects; callers that need not know may ignore it.
 */
export function saveExport(fileName: string, data: string | Uint8Array, mimeType: string): Promise<SaveOutcome> {
  const bytes = typeof data === 'string' ? new TextEncoder().encode(data) : data;
  const save = desktopBridge.saveFile;
  if (save) return told(fileName, save(fileName, bytes));
  return told(
    fileName,
    downloadBlob(bytes, mimeType).then((blob) => {
      download(fileName, blob);
      return 'saved' as const;
    }),
  );
}

/** Saves content of a kind under its name and media type; answers how the save ended. */
export function saveExportOf(kind: ExportKind, naming: Omit<ExportNaming, 'date'>, data: string | Uint8Array): Promise<SaveOutcome> {
  return saveExport(exportFileName(kind, naming), data, exportKinds[kind].mimeType);
}

/**
 * Writes an export of a kind (the engine's work) and saves it; answers how the
 * save ended, or null when the writer found nothing to write (and nothing was
 * saved). A failure of the writing is told as a failed save is, under the
 * file's name: either way the file is not saved.
 */
export async function writeAndSave(
  kind: ExportKind,
  naming: Omit<ExportNaming, 'date'>,
  write: () => Promise<string | Uint8Array | null>,
): Promise<SaveOutcome | null> {
  const fileName = exportFileName(kind, naming);
  let data: string | Uint8Array | null;
  try {
    data = await write();
  } catch (error) {
    saveFailed(fileName, error);
    return 'failed';
  }
  return data === null ? null : saveExport(fileName, data, exportKinds[kind].mimeType);
}

/**
 * On the desktop, a save of a kind whose pieces go to the shell while they are
 * written; null in a browser page. Its `done` answers how the save ended and
 * never fails: a failure is told as `saveExport` tells it.
 */
export function saveInPiecesOf(kind: ExportKind, naming: Omit<ExportNaming, 'date'>): SaveInPieces<SaveOutcome> | null {
  const fileName = exportFileName(kind, naming);
  const save = desktopBridge.saveInPieces?.(fileName);
  if (!save) return null;
  return { add: save.add, done: (size) => told(fileName, save.done(size)), abandon: save.abandon };
}
