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

/** The name fields and identifier of an NM1 segment. */
export interface PersonName {
  last: string;
  first: string;
  middle: string;
  idQualifier: string;
  id: string;
}
