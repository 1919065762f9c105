// Bank statement import and deposit matching, under the names the rest of the
// front end uses.
import type { EngineCore } from './core';
import type { EngineHandle } from './store';
import type { LeftOutRows, RowSkips } from './types';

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

/**
 * Why a statement was not read at all: a bank CSV none of whose opening lines names a date and an amount
 * column, or whose first line names columns but no amount.
 */
export type BankReadProblem = 'noHeaderRow' | 'noAmountColumn';

/** The header cells a bank CSV's columns were read from, as written; empty for a column it does not have (and for BAI2). */
export interface BankColumns {
  date: string;
  amount: string;
  description: string;
  trace: string;
  /** The column that says whether a row is a credit or a debit. */
  direction: string;
}

/** One statement read: its credits and what the reading left out. */
export interface BankStatementRead {
  deposits: BankDeposit[];
  /** Rows (BAI2: credit records) whose amount cannot be read. */
  skipped: RowSkips;
  /** Debit and zero rows, which are not deposits. */
  notCredits: number;
  /** Deposits taken without a date (none given, or one that cannot be read): they match by amount with no date compared. */
  undated: RowSkips;
  /** Rows holding bytes that are not UTF-8 text (read as U+FFFD in a file read as UTF-8). */
  notText: RowSkips;
  /** Rows that are no transactions by design: totals and balance lines. */
  leftOut: LeftOutRows;
  /** Deposits whose type says neither money in nor money out (a file whose amounts carry no sign), each with its type. */
  unclearType: RowSkips;
  problem: BankReadProblem | null;
  columns: BankColumns;
  /** The CSV's header line (from 1; the lines above it are not rows); 0 without one. */
  headerLine: number;
}

export type DepositMatchStatus =
  | 'matched_trace'
  | 'amount_mismatch'
  | 'matched_amount_date'
  | 'multiple_candidates'
  | 'missing_deposit'
  /** The payment moves no money (BPR02 0, or BPR01 H: notification only): no deposit carries it. */
  | 'no_deposit_expected';

/** The match of one payment to the deposits. */
export interface DepositMatch {
  paymentId: string;
  deposit: BankDeposit | null;
  /** The deposits that made the match ambiguous (only with multiple_candidates). */
  candidates: BankDeposit[];
  status: DepositMatchStatus;
  confidence: 'exact' | 'low' | 'ambiguous' | 'none';
  diffCents: number;
}

export interface DepositMatchResult {
  deposits: BankDeposit[];
  /** Payment id to its match, in payment order. */
  matches: Record<string, DepositMatch>;
  /** Deposits taken by no payment, in input order. */
  unmatchedDeposits: BankDeposit[];
  matchedCount: number;
  lowConfidenceCount: number;
  ambiguousCount: number;
  missingDepositCount: number;
  /** Payments that move no money, for which no deposit is looked for. */
  noDepositExpectedCount: number;
  mismatchCount: number;
  duplicateDepositsCount: number;
}

/** The match as the engine writes it: deposits named by their position in the list it was given. */
export interface EngineDepositMatchResult extends Omit<DepositMatchResult, 'deposits' | 'matches' | 'unmatchedDeposits'> {
  matches: (Omit<DepositMatch, 'deposit' | 'candidates'> & { depositIndex: number | null; candidateIndexes: number[] })[];
  unmatchedDepositIndexes: number[];
}

/** The engine's match with the positions turned back into the deposit records they name. */
export function withDeposits(r: EngineDepositMatchResult, deposits: readonly BankDeposit[]): DepositMatchResult {
  const list = [...deposits];
  const matches: Record<string, DepositMatch> = {};
  for (const m of r.matches) {
    matches[m.paymentId] = {
      paymentId: m.paymentId,
      deposit: m.depositIndex === null ? null : list[m.depositIndex]!,
      candidates: m.candidateIndexes.map((i) => list[i]!),
      status: m.status,
      confidence: m.confidence,
      diffCents: m.diffCents,
    };
  }
  return {
    deposits: list,
    matches,
    unmatchedDeposits: r.unmatchedDepositIndexes.map((i) => list[i]!),
    matchedCount: r.matchedCount,
    lowConfidenceCount: r.lowConfidenceCount,
    ambiguousCount: r.ambiguousCount,
    missingDepositCount: r.missingDepositCount,
    noDepositExpectedCount: r.noDepositExpectedCount,
    mismatchCount: r.mismatchCount,
    duplicateDepositsCount: r.duplicateDepositsCount,
  };
}

export function bankApi(core: EngineCore) {
  return {
    /** BAI2 when the text starts with "01," or the name ends in .bai/.bai2; else bank CSV. */
    parseBankFile: (text: string, fileName: string): BankDeposit[] =>
      core.json('parse_bank_file', { fileName }, text),
    /**
     * The same reading, with the rows it skipped, the debit and zero rows, the deposits without a date and why a
     * file gave nothing. The file's bytes are decoded as every file is (UTF-8, UTF-16 with a byte-order mark,
     * windows-1252); a text is read as it stands.
     */
    readBankFile: (file: string | Uint8Array, fileName: string): BankStatementRead =>
      core.json('read_bank_file', { fileName }, file),
    parseBai2: (text: string, fileName: string): BankDeposit[] => core.json('parse_bai2', { fileName }, text),
    parseBankCsv: (text: string, fileName: string): BankDeposit[] => core.json('parse_bank_csv', { fileName }, text),
    normalizeBankDate: (text: string): string => core.json('normalize_bank_date', undefined, text),
    normalizeRef: (text: string): string => core.json('normalize_ref', undefined, text),
    extractTrace: (text: string): string => core.json('extract_trace', undefined, text),
    /**
     * Ties every payment of the stored remittance files to a deposit. The result
     * holds the given deposit records themselves, so deposits of different
     * statements that share an id stay apart.
     */
    matchDeposits: (remits: readonly EngineHandle[], deposits: readonly BankDeposit[]): DepositMatchResult =>
      withDeposits(core.json('match_deposits', { remits, deposits }), deposits),
  };
}
