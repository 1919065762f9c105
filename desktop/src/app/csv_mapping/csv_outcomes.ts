// What became of a practice-management CSV file once its mapping dialog let it
// go, in the user's words: what a mapped file's import took and left out, and
// which file was dismissed without its columns mapped.
import type { RowSkips } from '../../engine/facade';
import type { LeftOutRows } from '../../engine/facade';
import { countOf, leftOutText, notTextRowsText, skippedRowsText } from '../../views/shared/format';

/** What the import of a mapped CSV file took and left out. */
export interface CsvImported {
  /** The file's data rows (the rows below its header). */
  rows: number;
  /** The claims its rows formed. */
  claims: number;
  /** The rows it left out because something in them could not be read, and why. */
  skips: RowSkips;
  /** The rows it left out by design (a ledger's payments and adjustments, totals, report lines), and the service lines it took. */
  leftOut?: LeftOutRows;
  lines?: number;
  /** The rows holding bytes that are not UTF-8 text (taken, those bytes shown as U+FFFD). */
  notText?: RowSkips;
}

/**
 * Whether the import fell short (rows were left out, or nothing was taken):
 * then it is told as a warning for as long as its file is loaded, otherwise
 * in passing.
 */
export const importFellShort = (imported: CsvImported) =>
  imported.skips.count > 0 || imported.claims === 0 || (imported.notText?.count ?? 0) > 0;

/**
 * "pm.csv: imported 5 rows as 4 claims.", or with rows left out "pm.csv:
 * imported 1 of 4 rows as 1 claim. 3 rows skipped: row 2 has no CPT, …". A
 * ledger's rows left out by design are told by their type: "ledger.csv:
 * imported 60 service lines as 59 claims; left out 120 payment, adjustment and
 * refund rows and 69 totals (rows 6, 8, 9 …)."
 */
export function importedText(name: string, imported: CsvImported): string {
  const { rows, claims, skips } = imported;
  if (rows === 0) return `${name}: nothing imported: the file has no rows below its header.`;
  const as = claims > 0 ? ` as ${countOf(claims, 'claim')}` : '';
  const said = [skippedRowsText(skips), notTextRowsText(imported.notText ?? { count: 0, rows: [] })]
    .filter(Boolean)
    .map((s) => ` ${s}`)
    .join('');
  const left = imported.leftOut && imported.leftOut.count > 0 ? leftOutText(imported.leftOut) : '';
  if (left) {
    const lines = imported.lines ?? rows - skips.count - imported.leftOut!.count;
    return `${name}: imported ${countOf(lines, 'service line')}${as}; left out ${left}.${said}`;
  }
  const taken = skips.count > 0 ? `${rows - skips.count} of ${countOf(rows, 'row')}` : countOf(rows, 'row');
  return `${name}: imported ${taken}${as}.${said}`;
}

/** Whether a complete import left rows out by design: then it is told in the success tone for as long as its file is loaded. */
export const importLeftRowsOut = (imported: CsvImported) => !importFellShort(imported) && (imported.leftOut?.count ?? 0) > 0;

/** A file whose mapping dialog was dismissed. */
export const notImportedText = (name: string) => `${name} was not imported: its columns were not mapped.`;
