// The parse batch of the engine: expansion, decoding, sniffing and parsing of
// many files in one call, with the engine instance's file-id counter.
import type { EngineCore } from './core';
import { checkedFiles } from './batch_files';
import type { ParseEntry, ParseInputFile } from './format_types';

const decoder = new TextDecoder();

/** Reads one framed entry: a 4-byte length, the entry's JSON, then an X12 entry's decoded text. */
function readFramedEntry(body: Uint8Array): ParseEntry {
  const jsonLength = new DataView(body.buffer, body.byteOffset, body.byteLength).getUint32(0, true);
  const entry = JSON.parse(decoder.decode(body.subarray(4, 4 + jsonLength))) as ParseEntry & { textLength?: number };
  if (entry.textLength !== undefined) {
    (entry as { text: string }).text = decoder.decode(body.subarray(4 + jsonLength));
    delete entry.textLength;
  }
  return entry;
}

export function parseBatchApi(core: EngineCore) {
  return {
    /**
     * One entry per file, in order; never raises for a defect of a file. A file
     * whose records cannot be handed over (out of memory, a text longer than
     * JavaScript allows) becomes that file's error entry; the rest are kept.
     */
    parseFiles(files: readonly ParseInputFile[]): ParseEntry[] {
      const checked = checkedFiles(files);
      const buffers = checked.map((f) => f.bytes);
      const args = { files: checked.map((f) => ({ name: f.name, size: f.bytes.byteLength })) };
      const { count, names } = core.json('parse_files', args, buffers);
      // Entry by entry: the engine releases each file's records once taken.
      const entries: ParseEntry[] = [];
      try {
        for (let index = 0; index < count; index++) {
          try {
            entries.push(readFramedEntry(core.bytes('parse_files_take', { index })));
          } catch (error) {
            const reason = error instanceof RangeError ? 'the file is too large to read here' : (error as Error).message;
            entries.push({ type: 'error', name: names[index] ?? '', message: `Parse failed: ${reason}` });
          }
        }
      } finally {
        // Whatever was not taken is released, so the next batch starts from an empty engine.
        if (entries.length < count) core.json('parse_files_release');
      }
      return entries;
    },
  };
}
