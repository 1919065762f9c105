// The queue's documents of one item: its appeal letter (DOCX or PDF) and the
// single-claim extract of its claim, written by the engine from the isolated
// files with identifiers through its redactor, and named by the item's PCN as
// the row shows it.
import { isClaimNotAmongFiles, type QueueRow } from '../../engine/facade';
import type { AsyncEngine } from '../../engine/worker/async_engine';
import { writeAndSave, type SaveOutcome } from '../../app/save_export';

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

/** A letter the engine cannot write is told with the exports that were not saved; answers how the save ended. */
export function downloadAppeal(
  source: DocumentSource,
  row: Pick<QueueRow, 'id' | 'pcn'>,
  format: 'docx' | 'pdf',
): Promise<SaveOutcome | null> {
  const files = { remits: source.remits, analysis: source.analysis };
  return writeAndSave(format === 'pdf' ? 'appealPdf' : 'appealDocx', { masked: source.masked, pcn: row.pcn }, () =>
    format === 'pdf'
      ? source.engine.appealLetterPdf(files, row.id, source.workspace)
      : source.engine.appealLetterDocx(files, row.id, source.workspace),
  );
}

/**
 * Does nothing when the item has no claim, or its claim is not among the
 * files; an extract the engine cannot write is told with the exports that
 * were not saved.
 */
export async function downloadEob(source: DocumentSource, row: Pick<QueueRow, 'claimId' | 'pcn'>): Promise<void> {
  const claimId = row.claimId;
  if (!claimId) return;
  await writeAndSave('claimExtract', { masked: source.masked, pcn: row.pcn }, () =>
    source.engine.exportClaimEobPdf({ remits: source.remits }, claimId).catch((error: unknown) => {
      if (!isClaimNotAmongFiles(error)) throw error;
      return null;
    }),
  );
}
