// The engine's store of parsed files. The page engine adopts every routed X12
// file by parsing its decoded text again under the same file id, and a mapped
// CSV file by converting its rows; later engine work reads the records by the
// returned handle. Views get the slim copy that each adoption returns.
import type { EngineCore } from './core';
import type { AckFile, CsvColumnMapping, ParseEntry, SubmissionFile } from './format_types';
import type { SlimRemitFile } from './remit_types';

export type EngineHandle = number;

export interface Adopted<F> {
  handle: EngineHandle;
  file: F;
}

type X12Entry = Extract<ParseEntry, { text: string }>;

export function storeApi(core: EngineCore) {
  function adoptFile(kind: '835', text: string, name: string, fileId: string, size?: number): Adopted<SlimRemitFile>;
  function adoptFile(kind: '837', text: string, name: string, fileId: string): Adopted<SubmissionFile>;
  function adoptFile(kind: 'ack', text: string, name: string, fileId: string): Adopted<AckFile>;
  function adoptFile(kind: '835' | '837' | 'ack', text: string, name: string, fileId: string, size?: number) {
    return core.json('store_adopt', { kind, name, fileId, size }, text);
  }
  return {
    adoptFile,
    /** Adopts the X12 entry of a parse batch under its file id. */
    adoptEntry(entry: X12Entry): Adopted<X12Entry['file']> {
      const { file } = entry;
      const size = entry.type === '835' ? entry.file.size : undefined;
      return core.json('store_adopt', { kind: entry.type, name: file.name, fileId: file.id, size }, entry.text);
    },
    /**
     * Converts a mapped CSV file (ids csv1, csv2 ... unless one is given) and
     * keeps it; `lines` names the line each row starts on (else 1, 2, 3 ...).
     */
    adoptCsv(rows: string[][], mapping: CsvColumnMapping, name: string, fileId?: string, lines?: readonly number[]): Adopted<SubmissionFile> {
      return core.json('store_adopt_csv', { rows, lines, mapping, name, fileId });
    },
    /** False when the handle was not held. */
    releaseFile: (handle: EngineHandle): boolean => core.json('store_release', { handle }),
    clearStore: (): void => {
      core.json('store_clear');
    },
  };
}
