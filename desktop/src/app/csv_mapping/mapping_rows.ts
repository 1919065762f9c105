// What the mapping dialog derives from a CSV file's rows and the mapping being edited.
import type { CsvColumnMapping, CsvField } from '../../engine/facade';

/** One CSV file waiting for its column mapping. */
export interface PendingCsvMapping {
  name: string;
  /** The rows of the file, row 0 the header. */
  rows: string[][];
  mapping: CsvColumnMapping;
  matchedTemplateId?: string | null;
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

/** "<file name> · <rows> rows. …": the data rows are the rows after the header. */
export function fileLine(entry: PendingCsvMapping): string {
  const rows = Math.max(0, entry.rows.length - 1);
  return `${entry.name} · ${rows} rows. Each row is one service line; rows with the same claim number (or patient + DOS) are grouped into a claim.`;
}
