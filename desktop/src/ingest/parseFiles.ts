// The in-process parse batch, for the page when no worker can be created and
// for the sample data: the same batch as the worker's, with the page engine's
// own file-id counter. The caller measures the time itself.
import { loadEngine } from '../engine';
import type { ParseEntry, ParseInputFile } from '../engine';

export async function parseFiles(files: readonly ParseInputFile[]): Promise<ParseEntry[]> {
  const engine = await loadEngine();
  return engine.parseFiles(files);
}
