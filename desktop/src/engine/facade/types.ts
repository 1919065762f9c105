// Records as the engine writes them (JSON keys exactly as the records name them).

export interface X12Delimiters {
  element: string;
  component: string;
  segment: string;
  repetition: string | null;
}

export interface DetectedDelimiters {
  delimiters: X12Delimiters;
  hasIsa: boolean;
}

export interface X12Segment {
  index: number;
  id: string;
  elements: string[];
  raw: string;
}

export interface TokenizedX12 {
  delimiters: X12Delimiters;
  segments: X12Segment[];
  hasIsa: boolean;
}

export interface FormatCentsOptions {
  symbol?: boolean;
  sign?: boolean;
}

/** A non-fatal finding of a parser. */
export interface ParseIssue {
  severity: 'error' | 'warning';
  code: string;
  message: string;
  segmentIndex?: number;
  hint?: string;
}

/**
 * The rows an import of a delimited file left out: every one counted, the first
 * few named by their row number in the file (the header row is 1) and why.
 */
export interface RowSkips {
  count: number;
  rows: { row: number; reason: string }[];
}

/** What a row an import leaves out by design is: no data of its kind, and no fault of the file. */
export type LeftOutKind =
  | 'payment'
  | 'adjustment'
  | 'credit'
  | 'refund'
  | 'writeOff'
  | 'otherType'
  | 'total'
  | 'reportLine'
  | 'reversal'
  | 'reversed';

/**
 * The rows an import left out by design (a ledger's payments and adjustments,
 * totals, a report's page lines, a charge's reversal): counted by kind, the
 * first few named by their row numbers, ascending.
 */
export interface LeftOutRows {
  count: number;
  rows: number[];
  /** The kinds that occur, each with its count. */
  kinds: Partial<Record<LeftOutKind, number>>;
  /** The first few distinct types of the rows of another type, as written ("Transfer"). */
  otherTypes: string[];
}

/** The name fields and identifier of an NM1 segment. */
export interface PersonName {
  last: string;
  first: string;
  middle: string;
  idQualifier: string;
  id: string;
}
