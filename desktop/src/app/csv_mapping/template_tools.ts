// The engine's mapping-template functions as the page calls them: through the
// engine worker's asynchronous facade, each answer a promise.
import type { CsvColumnMapping, CsvField, CsvTemplate, LeftOutRows } from '../../engine/facade';

export interface CsvTemplateTools {
  autoMapColumns(header: string[], pmSystem?: string): Promise<CsvColumnMapping>;
  applyCsvTemplate(header: string[], template: CsvTemplate): Promise<CsvColumnMapping>;
  bestCsvTemplate(header: string[], templates: readonly CsvTemplate[]): Promise<CsvTemplate | undefined>;
  makeCsvTemplate(name: string, pmSystem: string, header: string[], mapping: CsvColumnMapping): Promise<CsvTemplate>;
  importCsvTemplates(json: string): Promise<CsvTemplate[]>;
  exportCsvTemplates(templates: readonly CsvTemplate[]): Promise<string>;
  /** The rows a conversion under the mapping leaves out by design. */
  csvRowsLeftOut(rows: string[][], mapping: CsvColumnMapping, lines?: readonly number[]): Promise<LeftOutRows>;
}

/** The field catalog and the practice-management presets, read once from the engine. */
export interface CsvCatalog {
  csvFields: readonly CsvField[];
  pmSystems: readonly string[];
}
