// The files of a batch call, as the engine reads them: a name and bytes each.
// The facade's callers are typed, but plain JavaScript reaches it too: anything
// else is the caller's mistake, raised as the engine's ArgumentError.
import { EngineError } from './errors';

/** The file's bytes, or nothing when it holds none the engine can read. */
function bytesOf(buffer: unknown): Uint8Array | undefined {
  if (buffer instanceof Uint8Array) return buffer;
  if (buffer instanceof ArrayBuffer) return new Uint8Array(buffer);
  if (ArrayBuffer.isView(buffer)) return new Uint8Array(buffer.buffer, buffer.byteOffset, buffer.byteLength);
  return undefined;
}

/** The batch's files as name and bytes, checked. */
export function checkedFiles(files: unknown): { name: string; bytes: Uint8Array }[] {
  if (!Array.isArray(files)) throw new EngineError('ArgumentError', 'files must be a list');
  return files.map((file: unknown) => {
    const { name, buffer } = (file ?? {}) as { name?: unknown; buffer?: unknown };
    const bytes = bytesOf(buffer);
    if (typeof name !== 'string' || !bytes)
      throw new EngineError('ArgumentError', 'each file needs a name (text) and a buffer (bytes)');
    return { name, bytes };
  });
}
