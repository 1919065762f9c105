// The claim and acknowledgement parsers, text decoding, file-type sniffing and
// the raw deflate codec of the engine.
import type { EngineCore } from './core';
import type { AckFile, FileType, SubmissionFile } from './format_types';

export interface ParseOptions {
  fileId?: string;
}

export function formatsApi(core: EngineCore) {
  return {
    /** Raises an X12FatalError for text that is not X12 or holds no 837 transaction. */
    parse837: (text: string, name: string, options: ParseOptions = {}): SubmissionFile =>
      core.json('parse_837', { name, fileId: options.fileId ?? '' }, text),
    /** Raises an X12FatalError for text that is not a 277CA or 999. */
    parseAck: (text: string, name: string, options: ParseOptions = {}): AckFile =>
      core.json('parse_ack', { name, fileId: options.fileId ?? '' }, text),
    /** Strict UTF-8, else windows-1252. */
    decodeFileBytes: (bytes: Uint8Array): string => core.text('decode_file_bytes', undefined, bytes),
    sniffFileType: (text: string): FileType => core.json('sniff_file_type', undefined, text),
    /** Raises an Error with "invalid zip data" for a damaged stream or when the output exceeds `limit`. */
    inflateRaw: (bytes: Uint8Array, limit?: number): Uint8Array =>
      core.bytes('inflate_raw', limit === undefined ? undefined : { limit }, bytes),
    deflateRaw: (bytes: Uint8Array): Uint8Array => core.bytes('deflate_raw', undefined, bytes),
  };
}
