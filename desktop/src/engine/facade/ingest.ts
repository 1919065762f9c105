// Ingestion functions of the engine, under the names the rest of the front end uses.
import type { EngineCore } from './core';
import type { DetectedDelimiters, FormatCentsOptions, TokenizedX12 } from './types';

export function ingestApi(core: EngineCore) {
  return {
    detectDelimiters: (text: string): DetectedDelimiters => core.json('detect_delimiters', undefined, text),
    tokenizeX12: (text: string): TokenizedX12 => core.json('tokenize_x12', undefined, text),
    /** Cents from an amount text or number; raises a MoneyError for anything else. */
    parseMoney: (value: string | number | null | undefined): number =>
      core.json('parse_money', { value: value ?? null }),
    formatCents: (cents: number, options: FormatCentsOptions = {}): string =>
      core.json('format_cents', { cents, ...options }),
  };
}
