// The six-sheet workbook as the page makes it: the engine writes the sheets'
// XML a step at a time (qv_workbook_stream_*), the parts are deflated beside it
// (part_deflate.ts, several at once in workers of their own), and the archive
// is put together from the deflated parts and the engine's zip headers. The
// engine's thread never compresses, and its memory never holds the XML whole.
import type { EngineCore } from './core';
import { partDeflater, type DeflatedPart } from './part_deflate';

/** The share of the work done, from 0 to 1. */
export type ExportProgress = (fraction: number) => void;

export interface OpenedWorkbook {
  stream: number;
  parts: { name: string; weight: number }[];
}

/** Starts a deflate worker, where workers can start (not in Node). */
function deflateWorkers(): (() => Worker) | undefined {
  if (typeof Worker !== 'function') return undefined;
  return () => new Worker(new URL('./deflate.worker.ts', import.meta.url), { type: 'module', name: 'deflate' });
}

const u32 = (view: DataView, at: number) => view.getUint32(at, true);

/** The archive: each part's local header and deflated stream, then the directory. */
function archive(headers: Uint8Array[], parts: readonly DeflatedPart[], directory: Uint8Array): Uint8Array {
  let total = directory.byteLength;
  parts.forEach((part, i) => (total += headers[i]!.byteLength + part.compressedSize));
  const out = new Uint8Array(total);
  let at = 0;
  parts.forEach((part, i) => {
    out.set(headers[i]!, at);
    at += headers[i]!.byteLength;
    for (const chunk of part.chunks) {
      out.set(chunk, at);
      at += chunk.byteLength;
    }
  });
  out.set(directory, at);
  return out;
}

export async function writeWorkbook(
  core: EngineCore,
  args: { remits: readonly number[]; analysis: number; now: string },
  onProgress?: ExportProgress,
): Promise<Uint8Array> {
  const opened = core.json('workbook_stream_open', args);
  let deflater;
  try {
    deflater = partDeflater(
      opened.parts.map((p) => p.weight),
      deflateWorkers(),
    );
    let complete = false;
    let shown = -1;
    while (!complete) {
      let fraction = 0;
      core.read('workbook_stream_next', { stream: opened.stream }, undefined, (body) => {
        const view = new DataView(body.buffer, body.byteOffset, body.byteLength);
        complete = u32(view, 0) === 1;
        fraction = u32(view, 4) / 10000;
        // The step's pieces of each part, joined into one buffer of its own
        // that is handed over to the part's compressor.
        const pieces = new Map<number, [number, number][]>();
        let at = 12;
        for (let piece = u32(view, 8); piece > 0; piece--) {
          const part = u32(view, at);
          const length = u32(view, at + 4);
          pieces.get(part)?.push([at + 8, length]) ?? pieces.set(part, [[at + 8, length]]);
          at += 8 + length;
        }
        for (const [part, list] of pieces) {
          const joined = new Uint8Array(list.reduce((sum, [, length]) => sum + length, 0));
          let offset = 0;
          for (const [start, length] of list) {
            joined.set(body.subarray(start, start + length), offset);
            offset += length;
          }
          deflater!.write(part, joined);
        }
      });
      // The compressors follow the writing; the last hundredth is theirs.
      const percent = Math.floor(fraction * 99);
      if (onProgress && percent > shown) {
        shown = percent;
        onProgress(percent / 100);
      }
      await deflater.ready();
    }
    const parts = await deflater.finish();
    const infos = parts.map((p, i) => ({ name: opened.parts[i]!.name, crc: p.crc, size: p.size, compressedSize: p.compressedSize }));
    const [headers, directory] = core.read('zip_frame', { parts: infos }, undefined, (body) => {
      const view = new DataView(body.buffer, body.byteOffset, body.byteLength);
      const list: Uint8Array[] = [];
      let at = 4;
      for (let i = u32(view, 0); i > 0; i--) {
        const length = u32(view, at);
        list.push(body.slice(at + 4, at + 4 + length));
        at += 4 + length;
      }
      return [list, body.slice(at)] as const;
    });
    const bytes = archive(headers, parts, directory);
    onProgress?.(1);
    return bytes;
  } finally {
    deflater?.close();
    core.json('workbook_stream_close', { stream: opened.stream });
  }
}
