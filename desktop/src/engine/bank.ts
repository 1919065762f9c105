// Bank statement import and deposit matching, under the names the rest of the
// front end uses.
import type { EngineCore } from './core';

/** One credit of a BAI2 or CSV bank statement. */
export interface BankDeposit {
  id: string;
  source: 'BAI2' | 'CSV';
  fileName: string;
  /** ISO date, or empty. */
  date: string;
  /** Cents, above 0. */
  amount: number;
  trace: string;
  description: string;
}

export function bankApi(core: EngineCore) {
  return {
    /** BAI2 when the text starts with "01," or the name ends in .bai/.bai2; else bank CSV. */
    parseBankFile: (text: string, fileName: string): BankDeposit[] =>
      core.json('parse_bank_file', { fileName }, text),
    parseBai2: (text: string, fileName: string): BankDeposit[] => core.json('parse_bai2', { fileName }, text),
    parseBankCsv: (text: string, fileName: string): BankDeposit[] => core.json('parse_bank_csv', { fileName }, text),
    normalizeBankDate: (text: string): string => core.json('normalize_bank_date', undefined, text),
    normalizeRef: (text: string): string => core.json('normalize_ref', undefined, text),
    extractTrace: (text: string): string => core.json('extract_trace', undefined, text),
  };
}
