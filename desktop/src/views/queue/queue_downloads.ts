// The queue's documents of one item: its appeal letter (DOCX or PDF) and the
// single-claim extract of its claim, written by the engine from the isolated
// files with identifiers through its redactor, and named by the item's PCN as
// the row shows it.
import type { QueueRow } from '../../engine/facade';
import type { AsyncEngine } from '../../engine/worker/async_engine';
import { saveExportOf, writeAndSave } from '../../app/save_export';

export interface DocumentSource {
  engine: AsyncEngine;
  /** The isolated remittance files' handles. */
  remits: number[];
  /** The kept analysis's handle. */
  analysis: number;
  /** The redactor is masking. */
  masked: boolean;
  workspace: { name: string; tin: string };
}

/** A letter the engine cannot write is told with the exports that were not saved. */
export function downloadAppeal(source: DocumentSource, row: Pick<QueueRow, 'id' | 'pcn'>, format: 'docx' | 'pdf'): Promise<void> {
  const files = { remits: source.remits, analysis: source.analysis };
  return writeAndSave(format === 'pdf' ? 'appealPdf' : 'appealDocx', { masked: source.masked, pcn: row.pcn }, () =>
    format === 'pdf'
      ? source.engine.appealLetterPdf(files, row.id, source.workspace)
      : source.engine.appealLetterDocx(files, row.id, source.workspace),
  );
}

/** Does nothing when the item has no claim, or its claim is not among the files. */
export async function downloadEob(source: DocumentSource, row: Pick<QueueRow, 'claimId' | 'pcn'>): Promise<void> {
  if (!row.claimId) return;
  let bytes: Uint8Array;
  try {
    bytes = await source.engine.exportClaimEobPdf({ remits: source.remits }, row.claimId);
  } catch {
    return;
  }
  saveExportOf('claimExtract', { masked: source.masked, pcn: row.pcn }, bytes);
}
