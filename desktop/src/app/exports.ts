// The workbench's export buttons: each asks the engine for the file (written
// from the isolated files and the kept analysis, masked by the engine's
// redactor while masking is on) and saves it under its name. Every file
// arrives as its bytes, handed over from the engine worker without a copy, so
// the page's thread neither decodes nor encodes it.
import type { AsyncEngine } from '../engine/worker/async_engine';
import type { Derived } from './derive';
import { saveExportOf, saveInPiecesOf } from './save_export';
import type { Workspace } from './workspaces';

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
  /** The share of the workbook written while it is written; null once it is done. */
  workbookProgress: (fraction: number | null) => void = () => {},
): ExportActions {
  const masked = derived.redactor.enabled;
  const analysis = derived.analysis;
  const source = analysis && { remits: derived.remits.map((f) => f.handle), analysis: analysis.handle };
  return {
    async xlsx() {
      if (!source) return;
      // Reports travel on their own channel and may land after the answer: those are dropped.
      let writing = true;
      workbookProgress(0);
      try {
        const bytes = await (await engine()).exportWorkbookXlsx(source, undefined, (fraction) => {
          if (writing) workbookProgress(fraction);
        });
        saveExportOf('workbook', { masked }, bytes);
      } finally {
        writing = false;
        workbookProgress(null);
      }
    },
    async linesCsv() {
      if (!source) return;
      // On the desktop the pieces go to the shell while the engine writes them.
      const save = saveInPiecesOf('linesCsv', { masked });
      if (!save) {
        saveExportOf('linesCsv', { masked }, await (await engine()).exportServiceLinesCsv(source));
        return;
      }
      let size: number;
      try {
        size = await (await engine()).exportServiceLinesCsvPieces(source, save.add);
      } catch (error) {
        save.abandon();
        throw error;
      }
      await save.done(size);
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
      saveExportOf('rawX12', { masked }, await (await engine()).exportRawX12({ remits: derived.remits.map((f) => f.handle) }));
    },
  };
}
