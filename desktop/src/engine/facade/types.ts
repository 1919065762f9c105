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

/** The name fields and identifier of an NM1 segment. */
export interface PersonName {
  last: string;
  first: string;
  middle: string;
  idQualifier: string;
  id: string;
}
