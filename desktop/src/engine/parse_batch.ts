// The parse batch of the engine: expansion, decoding, sniffing and parsing of
// many files in one call, with the engine instance's file-id counter.
import type { EngineCore } from './core';
import type { ParseEntry, ParseInputFile } from './format_types';

type FramedEntry = ParseEntry & { textStart?: number; textLength?: number };

const decoder = new TextDecoder();

function bytesOf(buffer: ArrayBuffer | Uint8Array): Uint8Array {
  return buffer instanceof Uint8Array ? buffer : new Uint8Array(buffer);
}

/** Reads the engine's framed answer: a 4-byte length, the entries' JSON, then the decoded texts. */
export function readFramedEntries(body: Uint8Array): ParseEntry[] {
  const jsonLength = new DataView(body.buffer, body.byteOffset, body.byteLength).getUint32(0, true);
  const entries = JSON.parse(decoder.decode(body.subarray(4, 4 + jsonLength))) as FramedEntry[];
  const texts = body.subarray(4 + jsonLength);
  for (const entry of entries) {
    if (entry.textStart === undefined || entry.textLength === undefined) continue;
    (entry as { text: string }).text = decoder.decode(
      texts.subarray(entry.textStart, entry.textStart + entry.textLength),
    );
    delete entry.textStart;
    delete entry.textLength;
  }
  return entries;
}

export function parseBatchApi(core: EngineCore) {
  return {
    /** One entry per file, in order; never raises for a defect of a file. */
    parseFiles(files: readonly ParseInputFile[]): ParseEntry[] {
      const buffers = files.map((f) => bytesOf(f.buffer));
      const args = { files: files.map((f, i) => ({ name: String(f.name), size: buffers[i]!.byteLength })) };
      return readFramedEntries(core.bytes('parse_files', args, buffers));
    },
  };
}
