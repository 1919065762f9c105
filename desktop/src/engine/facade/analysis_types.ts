// Records of the analysis as the engine writes them (keys exactly as the records
// name them; amounts in cents; dates as YYYY-MM-DD).
import type { CasAdjustment } from './remit_types';
import type { LeftOutRows, RowSkips } from './types';

export type LineClass =
  | 'reversal'
  | 'cob'
  | 'downcode'
  | 'co45_zero'
  | 'denial'
  | 'partial_denial'
  | 'underpayment'
  | 'paid'
  /** A predetermination (CLP02 25): priced only, no payment; it counts in no money total. */
  | 'predetermination';

export type RecoveryItemType =
  | 'denial'
  | 'partial_denial'
  | 'underpayment'
  | 'downcode'
  | 'co45_zero'
  | 'ghost_ar'
  | 'front_end_reject'
  | 'plb'
  | 'cob_followup';

export type EvidenceTier = 'contract' | 'mpfs' | 'statistical' | 'era_code';

/** One analysed service line, or the pseudo-line "(claim)" of a claim without lines. */
export interface AnalysisLine {
  id: string;
  paymentId: string;
  claimId: string;
  payer: string;
  pcn: string;
  claimStatus: string;
  patientKey: string;
  procedure: string;
  modifiers: string[];
  originalProcedure: string;
  serviceDate: string;
  charge: number;
  paid: number;
  allowed: number;
  patientResp: number;
  adjustments: CasAdjustment[];
  remarks: string[];
  cls: LineClass;
  reason: string;
  submittedProcedure: string;
}

/** One entry of the recovery queue. */
export interface RecoveryItem {
  id: string;
  type: RecoveryItemType;
  payer: string;
  pcn: string;
  patientKey: string;
  procedure: string;
  serviceDate: string;
  billed: number;
  paid: number;
  allowed: number | null;
  expected: number | null;
  recoverable: number;
  appealability: number;
  /** Empty when there is no deadline. */
  deadline: string;
  daysLeft: number | null;
  expired: boolean;
  urgency: number;
  score: number;
  codes: string[];
  reason: string;
  claimId?: string;
  lineId?: string;
  paymentId?: string;
  /** Absent on provider-level items; null when the line's claim was not paired. */
  submittedId?: string | null;
  ruleLabel: string;
  evidenceTier: EvidenceTier;
}

export interface Baseline {
  key: string;
  payer: string;
  procedure: string;
  modifiers: string;
  n: number;
  mode: number | null;
  median: number;
  baseline: number;
  method: 'mode' | 'median';
}

export interface PayerRollup {
  payer: string;
  payments: number;
  claims: number;
  billed: number;
  paid: number;
  plb: number;
  deposits: number;
  patientResp: number;
  co45: number;
  recoverable: number;
}

export interface SystemicPattern {
  id: string;
  payer: string;
  code: string;
  carcTitle: string;
  rarc?: string;
  dimension: 'payer_code' | 'rendering_npi' | 'cpt';
  dimensionValue: string;
  count: number;
  totalImpact: number;
  claimIds: string[];
  filterQuery: string;
  hint: string;
}

export interface PromptPayCandidate {
  claimId: string;
  paymentId: string;
  payer: string;
  pcn: string;
  receivedDate: string;
  paymentDate: string;
  daysElapsed: number;
  paid: number;
}

/**
 * Submitted claims that stand more than once among the submission files (the
 * same claim number, or without one the same patient and date of service), by
 * the files they stand in: each is counted once.
 */
export interface ClaimCopies {
  /** The files' names in load order; a single name for copies within one file. */
  files: string[];
  claims: number;
  /** Of them, claims sent again as a replacement (frequency 7). */
  replaced: number;
  /** Of them, claims with a void (frequency 8). */
  voided: number;
}

export interface MatchSummary {
  lowConfidence: number;
  multipleCandidates: number;
  duplicateRemitPayments: number;
  mpfsSkippedNon2026: number;
}

export interface AnalysisSummary {
  files: number;
  payments: number;
  claims: number;
  serviceLines: number;
  billed: number;
  paid: number;
  plb: number;
  deposits: number;
  patientResp: number;
  co45: number;
  recoverable: number;
  expiredAmount: number;
  suspectedUnderpaid: number;
  ghostCount: number;
  ghostAmount: number;
  frontEndRejects: number;
  unbalancedPayments: number;
  issues: number;
  byClass: Record<LineClass, number>;
}

export interface Analysis {
  lines: AnalysisLine[];
  baselines: Baseline[];
  items: RecoveryItem[];
  payers: PayerRollup[];
  systemicPatterns: SystemicPattern[];
  promptPayCandidates: PromptPayCandidate[];
  claimCopies: ClaimCopies[];
  /** Submitted claims, each counted once however many files hold it. */
  submittedClaims: number;
  unmatchedRemitClaims: number;
  matchSummary: MatchSummary;
  summary: AnalysisSummary;
}

/** The count and recoverable total of one item type. */
export interface ItemTypeCount {
  type: RecoveryItemType;
  count: number;
  recoverable: number;
}

/**
 * What the page holds of an analysis kept in the engine: its handle and the
 * small parts whole. The lines and the recovery items stay in the engine and
 * are read through queries by the handle.
 */
export interface AnalysisOverview extends Omit<Analysis, 'lines' | 'items'> {
  handle: number;
  /** The number of issues (every severity) of the payments of the analysed remittance files. */
  paymentIssues: number;
  lineCount: number;
  itemCount: number;
  /** Every item type in the order of `itemTypeLabels`, also those without items. */
  itemsByType: ItemTypeCount[];
}

/** One contract rate. */
export interface FeeScheduleRow {
  id: string;
  payerPattern: string;
  procedure: string;
  modifier?: string;
  allowedCents: number;
  note?: string;
}

/** The header cells a fee-schedule CSV's columns were read from, as written; empty for a column it does not have. */
export interface FeeColumns {
  procedure: string;
  allowed: string;
  payer: string;
  /** The first modifier column's. */
  modifier: string;
  note: string;
  /** Every modifier column's ("Mod 1", "Mod 2"), left to right. */
  modifiers: string[];
}

/** A rate with the payer pattern, CPT and modifier of an earlier rate of the same file, by line: pricing uses the earlier. */
export interface RepeatedRate {
  row: number;
  earlier: number;
}

/** What a fee-schedule CSV gave. Rows are named by the line of the file they start on. */
export interface FeeScheduleImport {
  rows: FeeScheduleRow[];
  /** Whether the header names a procedure and an amount column. */
  columnsFound: boolean;
  columns: FeeColumns;
  /** The data rows left out, with why. */
  skipped: RowSkips;
  /** The rates that repeat an earlier one (all kept): every one counted, the first few named. */
  repeated: { count: number; rows: RepeatedRate[] };
  /** Without a payer column: the lines naming the payer of the rates below them, each with the name as its reason. */
  payerLines: RowSkips;
  /** No column or line names the payer: the rates apply to every payer. */
  everyPayer: boolean;
  /** Rows holding bytes that are not UTF-8 text (read as U+FFFD in a file read as UTF-8). */
  notText: RowSkips;
  /** Rows that are no rates by design: totals, a report's page and print lines, section labels. */
  leftOut: LeftOutRows;
}

/** A fee schedule the engine keeps for later analyses: the key they name it by, and its rows. */
export interface KeptFeeSchedule {
  key: number;
  rows: number;
}

/** A workspace's Medicare pricing settings. */
export interface MpfsSettings {
  enabled: boolean;
  qpp: boolean;
  localityLabel: string;
  workGpci: number;
  peGpci: number;
  mpGpci: number;
  nonFacility: boolean;
}

/** A workspace's own payer rule; its pattern is matched as literal text, without regard to case. */
export interface CustomPayerRule {
  pattern: string;
  appealDays: number;
  timelyFilingDays: number;
}

/** Every field optional: absent or null takes the default (0 is a value). */
export interface AnalysisOptions {
  /** YYYY-MM-DD; the current UTC date when absent. */
  today?: string | null;
  ghostDays?: number | null;
  minSamples?: number | null;
  lookbackDays?: number | null;
  /** Placed before the default deadline rules. */
  customRules?: CustomPayerRule[] | null;
  feeSchedule?: readonly FeeScheduleRow[] | null;
  /** The key `keepFeeSchedule` answered: the schedule the engine keeps prices in place of `feeSchedule`. */
  feeScheduleKey?: number | null;
  /** Absent or null: Medicare pricing is off. */
  mpfs?: Partial<MpfsSettings> | null;
}

export interface ValueLabel<V extends string = string> {
  value: V;
  label: string;
}

export interface MpfsLocality {
  label: string;
  workGpci: number;
  peGpci: number;
  mpGpci: number;
}

export interface MpfsRvu {
  code: string;
  work: number;
  peNonFac: number;
  peFac: number;
  mp: number;
  service: string;
}

export interface AnalysisTables {
  lineClassLabels: ValueLabel<LineClass>[];
  itemTypeLabels: ValueLabel<RecoveryItemType>[];
  evidenceTierLabels: ValueLabel<EvidenceTier>[];
  mpfsConversionFactors: { nonQpp: number; qpp: number };
  mpfsScheduleInfo: {
    version: string;
    effectiveFrom: string;
    effectiveTo: string;
    source: string;
    sourceUrl: string;
    coverageNote: string;
  };
  mpfsLocalities: MpfsLocality[];
  mpfsRvus: MpfsRvu[];
  defaultMpfsSettings: MpfsSettings;
}
