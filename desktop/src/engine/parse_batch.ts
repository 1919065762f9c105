// The parse batch of the engine: expansion, decoding, sniffing and parsing of
// many files in one call, with the engine instance's file-id counter.
import type { EngineCore } from './core';
import type { ParseEntry, ParseInputFile } from './format_types';

const decoder = new TextDecoder();

function bytesOf(buffer: ArrayBuffer | Uint8Array): Uint8Array {
  return buffer instanceof Uint8Array ? buffer : new Uint8Array(buffer);
}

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
    /** One entry per file, in order; never raises for a defect of a file. */
    parseFiles(files: readonly ParseInputFile[]): ParseEntry[] {
      const buffers = files.map((f) => bytesOf(f.buffer));
      const args = { files: files.map((f, i) => ({ name: String(f.name), size: buffers[i]!.byteLength })) };
      const { count } = core.json<{ count: number }>('parse_files', args, buffers);
      // Entry by entry: the engine releases each file's records once taken.
      const entries: ParseEntry[] = [];
      for (let index = 0; index < count; index++) entries.push(readFramedEntry(core.bytes('parse_files_take', { index })));
      return entries;
    },
  };
}
