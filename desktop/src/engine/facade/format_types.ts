// Records of the claim, acknowledgement, CSV and batch readers, as the engine
// writes them (JSON keys exactly as the records name them).
import type { SlimRemitFile } from './remit_types';
import type { ParseIssue, PersonName, RowSkips } from './types';

/** One submitted service line (SV1, SV2, SV3, or one CSV row). */
export interface SubmittedLine {
  procedure: string;
  /** The code set of `procedure`: its qualifier (HC, AD...), NU for a revenue code, empty for a CSV row. */
  qualifier: string;
  modifiers: string[];
  charge: number;
  units: string;
  serviceDate: string;
  controlNumber: string;
  revenueCode: string;
  tooth?: string;
  /** The procedure's description (the composite's seventh part), when there is one. */
  description?: string;
  /** The National Drug Code of the line's drug (LIN*N4), when there is one. */
  ndc?: string;
}

/** One submitted claim (a CLM loop, or the CSV rows of one claim). */
export interface SubmittedClaim {
  id: string;
  source: '837P' | '837I' | '837D' | 'CSV';
  sourceFile: string;
  pcn: string;
  charge: number;
  submittedDate: string;
  payerName: string;
  payerId: string;
  patient: PersonName;
  billingNpi: string;
  billingTin: string;
  frequency: string;
  billType?: string;
  gsControl?: string;
  stControl?: string;
  originalIcn?: string;
  /** BHT03 of the claim's 837 transaction, which a 277CA returns at its batch level. */
  batchReference?: string;
  serviceDate: string;
  lines: SubmittedLine[];
}

/** One parsed 837 file or one mapped practice-management CSV file. */
export interface SubmissionFile {
  id: string;
  name: string;
  kind: '837P' | '837I' | '837D' | 'CSV';
  claims: SubmittedClaim[];
  issues: ParseIssue[];
}

export type AckLevel = 'accepted' | 'received' | 'rejected' | 'other';

/** One claim status of a 277CA. */
export interface AckClaim {
  id: string;
  fileName: string;
  pcn: string;
  payerName: string;
  payerId: string;
  providerNpi: string;
  providerTin: string;
  patient: { last: string; first: string };
  category: string;
  statusCode: string;
  entity: string;
  level: AckLevel;
  statusDate: string;
  /** Cents; null when STC04 is not an amount. */
  charge: number | null;
  payerClaimNumber: string;
  clearinghouseTrace: string;
  serviceDate: string;
  messages: string[];
  segmentIndex: number;
}

/**
 * What a batch-level acknowledgement answers for: one 837 transaction (999
 * AK2), a whole functional group a 999's AK9 rejects, the whole 837
 * transaction a 277CA's information receiver level answers, or the claims of
 * one billing provider in it.
 */
export type AckScope = 'transaction' | 'group' | 'receiver' | 'provider';

/** One batch-level acknowledgement: a 999 transaction or group response, or a 277CA batch status. */
export interface AckBatch {
  id: string;
  fileName: string;
  gsControl: string;
  /** Empty for a group response. */
  stControl: string;
  transactionSet: string;
  result: string;
  rejected: boolean;
  ackDate: string;
  errors: string[];
  scope: AckScope;
  /** 277CA: the information receiver level's trace, the BHT03 of the 837 transaction it answers. */
  batchReference?: string;
  /** 277CA provider level: the billing provider's NPI and tax ID, when given. */
  providerNpi?: string;
  providerTin?: string;
}

/** One parsed 277CA or 999 file. */
export interface AckFile {
  id: string;
  name: string;
  kind: '277CA' | '999';
  claims: AckClaim[];
  batches: AckBatch[];
  issues: ParseIssue[];
}

export type FileType = '835' | '837' | 'ack' | 'csv' | 'unknown';

export type CsvFieldKey =
  | 'pcn'
  | 'patientName'
  | 'patientLast'
  | 'patientFirst'
  | 'memberId'
  | 'payer'
  | 'dos'
  | 'cpt'
  | 'modifiers'
  | 'modifier2'
  | 'modifier3'
  | 'modifier4'
  | 'charge'
  | 'units'
  | 'submitted'
  | 'rowType';

export interface CsvField {
  key: CsvFieldKey;
  label: string;
  required: boolean;
}

/** Field -> zero-based column of the header row; unmapped fields are absent. */
export type CsvColumnMapping = Partial<Record<CsvFieldKey, number>>;

/** A saved column mapping: column headers only, never patient data. */
export interface CsvTemplate {
  id: string;
  name: string;
  pmSystem: string;
  headersByField: Partial<Record<CsvFieldKey, string>>;
  createdAt: string;
}

/** The JSON file of exported mapping templates. */
export interface CsvTemplateBundle {
  version: 1;
  templates: CsvTemplate[];
}

export interface DemoFile {
  name: string;
  text: string;
}

export interface DemoFileSet {
  files: DemoFile[];
}

/** One file of a parse batch: its display name and its bytes. */
export interface ParseInputFile {
  name: string;
  buffer: ArrayBuffer | Uint8Array;
}

/**
 * A CSV file waiting for its column mapping: its header row first, then its
 * data rows (report titles above the header left out), each with the line of
 * the file it starts on; whether a header was found among the opening rows
 * (else the first row stands as the header).
 */
export interface CsvEntry {
  type: 'csv';
  name: string;
  rows: string[][];
  lines: number[];
  headerFound: boolean;
  /** The rows holding bytes that are not UTF-8 text, in a file read as UTF-8 all the same (those bytes shown as U+FFFD). */
  notText: RowSkips;
}

/**
 * One result of a parse batch. X12 entries carry the file's decoded `text`,
 * from which the page engine adopts the file under the same file id.
 */
export type ParseEntry =
  | { type: '835'; file: SlimRemitFile; text: string }
  | { type: '837'; file: SubmissionFile; text: string }
  | { type: 'ack'; file: AckFile; text: string }
  | CsvEntry
  | { type: 'error'; name: string; message: string };
