// What the mapping dialog derives from a CSV file's rows and the mapping being edited.
import type { CsvColumnMapping, CsvField, LeftOutRows, RowSkips } from '../../engine/facade';
import { countOf, leftOutText } from '../../views/shared/format';

/** One CSV file waiting for its column mapping. */
export interface PendingCsvMapping {
  name: string;
  /** The rows of the file, row 0 the header (report titles above it left out). */
  rows: string[][];
  /** The line of the file each row starts on, so that a skipped row is named where the user finds it. */
  lines: number[];
  /** Whether a header was found among the opening rows; else the first row stands as the header. */
  headerFound: boolean;
  /** The rows holding bytes that are not UTF-8 text, in a file read as UTF-8 all the same. */
  notText?: RowSkips;
  mapping: CsvColumnMapping;
  matchedTemplateId?: string | null;
}

/**
 * Told beside the mapping while the file shows no header that names a date of
 * service and a code (and no saved template matched its first row).
 */
export function headerWarning(entry: PendingCsvMapping): string | null {
  if (entry.headerFound || entry.matchedTemplateId) return null;
  return 'No line among the first 20 names a date of service and a procedure code, so the first line is taken as the header; map its columns by hand or skip the file.';
}

/** The options of a field's column selector: the header text, or "Column <n>" for an empty header cell. */
export function columnOptions(header: readonly string[]): string[] {
  return header.map((text, i) => (text.trim() === '' ? `Column ${i + 1}` : text));
}

/** The labels of the required fields that the mapping leaves unmapped, in catalog order. */
export function unmappedRequired(fields: readonly CsvField[], mapping: CsvColumnMapping): string[] {
  return fields.filter((f) => f.required && mapping[f.key] === undefined).map((f) => f.label);
}

/** The confirm button's label: what is still missing, or "Use these columns". */
export function confirmLabel(missing: readonly string[]): string {
  return missing.length ? `Map ${missing.join(', ')}` : 'Use these columns';
}

/**
 * "<file name> · <rows> rows. …": the data rows are the rows after the header.
 * Where rows are left out by design under the mapping (a ledger's payments
 * and adjustments by their row type, totals, report lines), how many are
 * service lines and what the others are.
 */
export function fileLine(entry: PendingCsvMapping, leftOut?: LeftOutRows | null): string {
  const rows = Math.max(0, entry.rows.length - 1);
  const grouped = 'rows with the same claim number (or patient + DOS) are grouped into a claim.';
  if (leftOut && leftOut.count > 0)
    return (
      `${entry.name} · ${rows} rows: ${countOf(rows - leftOut.count, 'service line')}; ` +
      `left out: ${leftOutText(leftOut, { rows: false })}. Service ${grouped.replace(/^rows/, 'lines')}`
    );
  return `${entry.name} · ${rows} rows. Each row is one service line; ${grouped}`;
}
