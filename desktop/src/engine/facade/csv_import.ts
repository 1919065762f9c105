// The practice-management CSV import: field catalog, automatic mapping,
// mapping templates and their JSON bundle, and the conversion to claims.
import type { EngineCore } from './core';
import type {
  CsvColumnMapping,
  CsvField,
  CsvTemplate,
  CsvTemplateBundle,
  SubmissionFile,
} from './format_types';
import type { LeftOutRows } from './types';

export function csvImportApi(core: EngineCore) {
  const catalog = core.json('csv_catalog');
  return {
    /** The field catalog, in mapping order. */
    csvFields: catalog.fields as readonly CsvField[],
    requiredCsvFields: catalog.fields.filter((f) => f.required).map((f) => f.key),
    /** The practice-management presets; "Auto-detect" first. */
    pmSystems: catalog.pmSystems as readonly string[],
    normalizeHeader: (text: string): string => core.json('normalize_header', { text }),
    autoMapColumns: (header: string[], pmSystem = 'Auto-detect'): CsvColumnMapping =>
      core.json('auto_map_columns', { header, pmSystem }),
    makeCsvTemplate: (
      name: string,
      pmSystem: string,
      header: string[],
      mapping: CsvColumnMapping,
      id?: string,
    ): CsvTemplate => core.json('make_csv_template', { name, pmSystem, header, mapping, id }),
    applyCsvTemplate: (header: string[], template: CsvTemplate): CsvColumnMapping =>
      core.json('apply_csv_template', { header, template }),
    /** The saved template that fits the header best, or undefined. */
    bestCsvTemplate: (header: string[], templates: readonly CsvTemplate[]): CsvTemplate | undefined => {
      const index = core.json('best_csv_template', { header, templates });
      return index === null ? undefined : templates[index];
    },
    /** The valid templates of a bundle file (or a bare list); empty for any defect. */
    importCsvTemplates: (json: string): CsvTemplate[] => core.json('import_csv_templates', undefined, json),
    /** The text of a bundle file: { version 1, templates }, indented by two spaces. */
    exportCsvTemplates: (templates: readonly CsvTemplate[]): string => {
      const bundle: CsvTemplateBundle = {
        version: 1,
        templates: templates.map((t) => ({
          id: t.id,
          name: t.name,
          pmSystem: t.pmSystem,
          headersByField: t.headersByField,
          createdAt: t.createdAt,
        })),
      };
      return JSON.stringify(bundle, null, 2);
    },
    normalizeCsvDate: (text: string): string => core.json('normalize_csv_date', { text }),
    /** The rows a conversion leaves out by design under the mapping (a ledger's payments and adjustments, totals, report lines). */
    csvRowsLeftOut: (rows: string[][], mapping: CsvColumnMapping, lines?: readonly number[]): LeftOutRows =>
      core.json('csv_rows_left_out', { rows, lines, mapping }),
    /**
     * Rows (row 0 the header) to a SubmissionFile of kind "CSV"; ids csv1, csv2
     * ... unless one is given. `lines` names the line each row starts on (else 1, 2, 3 ...).
     */
    csvToSubmissionFile: (
      rows: string[][],
      mapping: CsvColumnMapping,
      fileName: string,
      fileId?: string,
      lines?: readonly number[],
    ): SubmissionFile => core.json('csv_to_submission_file', { rows, lines, mapping, fileName, fileId }),
  };
}
