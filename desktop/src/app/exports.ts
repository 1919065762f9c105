// The workbench's export buttons: each asks the engine for the file (written
// from the isolated files and the kept analysis, masked by the engine's
// redactor while masking is on) and saves it under its name.
import type { AsyncEngine } from '../engine/async_engine';
import type { Derived } from './derive';
import { saveExportOf } from './save_export';

/** The raw segment text of the files: "### <name>", a line break and the segments; files apart by an empty line. */
export async function rawX12Text(engine: AsyncEngine, remits: readonly { handle: number; name: string }[]): Promise<string> {
  const blocks: string[] = [];
  for (const file of remits) blocks.push(`### ${file.name}\n${await engine.rawSegmentText(file.handle)}`);
  return blocks.join('\n\n');
}

export interface ExportActions {
  /** Each undefined while its writer is not part of the engine. */
  xlsx?: () => Promise<void>;
  linesCsv?: () => Promise<void>;
  monthlyPdf?: () => Promise<void>;
  ics?: () => Promise<void>;
  rawX12: () => Promise<void>;
}

export function exportActions(engine: () => Promise<AsyncEngine>, derived: Derived, masked: boolean): ExportActions {
  return {
    async rawX12() {
      if (!derived.remits.length) return;
      saveExportOf('rawX12', { masked }, await rawX12Text(await engine(), derived.remits));
    },
  };
}
