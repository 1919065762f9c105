// The export writers of the engine. Each reads the held (isolated) remittance
// files and the kept analysis by handle, masks identifying values through the
// engine's redactor (except the QuickBooks files), and takes every date it
// prints from `now` (an ISO 8601 UTC timestamp with milliseconds), so the same
// inputs always give the same file. Every export answers the file's bytes (a
// text export as UTF-8, exactly as it is saved), which the engine worker hands
// to the page without a copy.
import type { EngineCore } from './core';
import type { EngineHandle } from './store';
import { writeWorkbook, type ExportProgress } from './workbook_export';

export type { ExportProgress } from './workbook_export';

export type ExportTarget = 'lines' | 'claims' | 'queue';

/** One column a layout target can export. */
export interface ExportColumnDef {
  key: string;
  defaultHeader: string;
}

export type ExportColumnCatalog = Record<ExportTarget, ExportColumnDef[]>;

export interface ExportColumn {
  /** A key of the target's catalog. */
  key: string;
  /** The header written (editable). */
  header: string;
  enabled: boolean;
}

/** A user-defined CSV layout, stored in the workspace. */
export interface ExportLayout {
  id: string;
  name: string;
  target: ExportTarget;
  /** In output order. */
  columns: ExportColumn[];
}

/** What the writers read: the analysed files' handles and the kept analysis' handle. */
export interface ExportSource {
  remits: readonly EngineHandle[];
  analysis: EngineHandle;
}

/** The moment of an export as the writers take it: now, as an ISO 8601 UTC timestamp. */
export const currentMoment = (): string => new Date().toISOString();

export function exportsApi(core: EngineCore) {
  let catalog: ExportColumnCatalog | undefined;
  return {
    /**
     * The six-sheet evidence workbook (.xlsx bytes): the engine writes the
     * sheets while their parts are deflated beside it; `onProgress` hears the
     * share done.
     */
    exportWorkbookXlsx: (source: ExportSource, now: string = currentMoment(), onProgress?: ExportProgress): Promise<Uint8Array> =>
      writeWorkbook(core, { remits: source.remits, analysis: source.analysis, now }, onProgress),
    /** The fixed service-line CSV (starts with a byte-order mark, CR LF line ends). */
    exportServiceLinesCsv: (source: ExportSource): Uint8Array =>
      core.bytes('export_service_lines_csv', { remits: source.remits, analysis: source.analysis }),
    /**
     * The same CSV handed to `onPiece` in pieces (about 1 MiB each, in order)
     * while the engine writes it, so that they can be saved meanwhile; answers
     * its size.
     */
    exportServiceLinesCsvPieces: (source: ExportSource, onPiece: (piece: Uint8Array) => void): number =>
      core.pieces(onPiece, 'export_service_lines_csv', { remits: source.remits, analysis: source.analysis }),
    /** The CSV of a layout's enabled columns, in its order. */
    exportLayoutCsv: (layout: ExportLayout, source: ExportSource): Uint8Array =>
      core.bytes('export_layout_csv', { layout, remits: source.remits, analysis: source.analysis }),
    /** The iCalendar file of the recovery queue's open deadlines. */
    exportDeadlinesIcs: (source: Pick<ExportSource, 'analysis'>, now: string = currentMoment()): Uint8Array =>
      core.bytes('export_deadlines_ics', { analysis: source.analysis, now }),
    /** Each payment as a QuickBooks Online bank deposit (CSV). */
    exportQboDepositsCsv: (source: Pick<ExportSource, 'remits'>): Uint8Array =>
      core.bytes('export_qbo_deposits_csv', { remits: source.remits }),
    /** Each payment as a QuickBooks Desktop DEPOSIT transaction (IIF). */
    exportQuickbooksIif: (source: Pick<ExportSource, 'remits'>): Uint8Array =>
      core.bytes('export_quickbooks_iif', { remits: source.remits }),
    /** The raw segment text of the files: "### <name>", a line feed and its segments; files apart by an empty line. */
    exportRawX12: (source: Pick<ExportSource, 'remits'>): Uint8Array => core.bytes('export_raw_x12', { remits: source.remits }),
    /** The columns each layout target can export (read once). */
    exportColumnCatalog: (): ExportColumnCatalog => (catalog ??= core.json('export_column_catalog')),
    /** The three preset layouts every workspace starts with (a fresh copy each call). */
    presetExportLayouts: (): ExportLayout[] => core.json('preset_export_layouts'),
    /** The target's catalog under its default headers; all enabled, or exactly `enabledKeys`. */
    makeExportLayout: (id: string, name: string, target: ExportTarget, enabledKeys?: readonly string[]): ExportLayout =>
      core.json('make_export_layout', { id, name, target, enabledKeys }),
  };
}
