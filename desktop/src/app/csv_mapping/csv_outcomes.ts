// What became of a practice-management CSV file once its mapping dialog let it
// go, in the user's words: what a mapped file's import took and left out, and
// which file was dismissed without its columns mapped.
import type { RowSkips } from '../../engine/facade';
import { countOf, notTextRowsText, skippedRowsText } from '../../views/shared/format';

/** What the import of a mapped CSV file took and left out. */
export interface CsvImported {
  /** The file's data rows (the rows below its header). */
  rows: number;
  /** The claims its rows formed. */
  claims: number;
  /** The rows it left out, and why. */
  skips: RowSkips;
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
 * imported 1 of 4 rows as 1 claim. 3 rows skipped: row 2 has no CPT, …".
 */
export function importedText(name: string, imported: CsvImported): string {
  const { rows, claims, skips } = imported;
  if (rows === 0) return `${name}: nothing imported: the file has no rows below its header.`;
  const taken = skips.count > 0 ? `${rows - skips.count} of ${countOf(rows, 'row')}` : countOf(rows, 'row');
  const as = claims > 0 ? ` as ${countOf(claims, 'claim')}` : '';
  const said = [skippedRowsText(skips), notTextRowsText(imported.notText ?? { count: 0, rows: [] })].filter(Boolean);
  return `${name}: imported ${taken}${as}.${said.map((s) => ` ${s}`).join('')}`;
}

/** A file whose mapping dialog was dismissed. */
export const notImportedText = (name: string) => `${name} was not imported: its columns were not mapped.`;
