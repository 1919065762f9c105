// The workbench's export buttons: each asks the engine for the file (written
// from the isolated files and the kept analysis, masked by the engine's
// redactor while masking is on) and saves it under its name.
import type { AsyncEngine } from '../engine/async_engine';
import type { Derived } from './derive';
import { saveExportOf } from './save_export';
import type { Workspace } from './workspaces';

/** The raw segment text of the files: "### <name>", a line break and the segments; files apart by an empty line. */
export async function rawX12Text(engine: AsyncEngine, remits: readonly { handle: number; name: string }[]): Promise<string> {
  const blocks: string[] = [];
  for (const file of remits) blocks.push(`### ${file.name}\n${await engine.rawSegmentText(file.handle)}`);
  return blocks.join('\n\n');
}

export interface ExportActions {
  xlsx: () => Promise<void>;
  linesCsv: () => Promise<void>;
  monthlyPdf: () => Promise<void>;
  ics: () => Promise<void>;
  rawX12: () => Promise<void>;
}

/**
 * The export buttons' actions over the derived files and analysis. Each does
 * nothing without what it writes from (an analysis; for the raw text a file).
 * `masked` is the engine's redactor state, which also marks the file names.
 */
export function exportActions(
  engine: () => Promise<AsyncEngine>,
  derived: Derived,
  workspace: Pick<Workspace, 'name' | 'tin' | 'items'>,
): ExportActions {
  const masked = derived.redactor.enabled;
  const analysis = derived.analysis;
  const source = analysis && { remits: derived.remits.map((f) => f.handle), analysis: analysis.handle };
  return {
    async xlsx() {
      if (source) saveExportOf('workbook', { masked }, await (await engine()).exportWorkbookXlsx(source));
    },
    async linesCsv() {
      if (source) saveExportOf('linesCsv', { masked }, await (await engine()).exportServiceLinesCsv(source));
    },
    async monthlyPdf() {
      if (!source) return;
      const identity = { name: workspace.name, tin: workspace.tin };
      saveExportOf('monthlyReport', { masked }, await (await engine()).exportMonthlyReportPdf(source, identity, workspace.items));
    },
    async ics() {
      if (source) saveExportOf('deadlines', { masked }, await (await engine()).exportDeadlinesIcs(source));
    },
    async rawX12() {
      if (!derived.remits.length) return;
      saveExportOf('rawX12', { masked }, await rawX12Text(await engine(), derived.remits));
    },
  };
}
