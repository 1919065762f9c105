// Records of the views' queries as the engine writes them: the reviewer's work
// items, the recovery queue's windows, the claims browser's pages and one
// claim's detail. Identifiers in them have passed the page engine's redactor.
import type { LineClass, RecoveryItem, RecoveryItemType } from './analysis_types';
import type { SegmentView } from './phi_redactor';
import type { WorkItem, WorkStatus } from './reports';

/** The item's type, payer, PCN, procedure and service date joined by "|". */
export type WorkItemKey = string;

export interface RecoveryTotals {
  suspectedCents: number;
  confirmedCents: number;
  recoveredCents: number;
  confirmedCount: number;
  recoveredCount: number;
}

/** The open items with 0 to 30 days left, those with 14 or fewer, and their recoverable sum. */
export interface DueSoon {
  count: number;
  critical: number;
  atRisk: number;
}

/** What depends on the work items, over every item of the analysis. */
export interface WorkSummary {
  /** Items neither written off nor recovered (no work item counts as to do). */
  openItems: number;
  totals: RecoveryTotals;
  dueSoon: DueSoon;
}

/** The queue's filters; absent fields admit everything except `status`, which is `open` unless given. */
export interface QueueFilter {
  type?: RecoveryItemType | 'all';
  /** Exactly this payer; absent or null for every payer. */
  payer?: string | null;
  status?: WorkStatus | 'open' | 'all';
  /** Contained, lower-cased, in the masked PCN, procedure, codes and reason. */
  search?: string;
}

export interface QueueQuery extends QueueFilter {
  /** The kept analysis's handle. */
  analysis: number;
  /** First row, from 0 (default 0). */
  offset?: number;
  /** Rows at most (default 100). */
  count?: number;
}

/** One code of an item explained by the CARC or RARC table. */
export interface CodeExplanation {
  code: string;
  /** The CARC's title, else the RARC's text. */
  text: string;
  /** The group part is PR. */
  patientResponsibility: boolean;
  /** The label of the CARC's CAQH CORE scenario. */
  scenario?: string;
}

/**
 * One row of the recovery queue with what its expansion shows: the item's own
 * fields, with `pcn` through the redactor (category icn for a PLB item, else
 * pcn; empty when the item has none) and `reason` with a PLB item's reference
 * by its token while masking is on; the patient key only as `patient`.
 */
export interface QueueRow extends Omit<RecoveryItem, 'patientKey'> {
  /** Position in the filtered list, from 1. */
  position: number;
  /** The patient key for display, through the redactor. */
  patient: string;
  key: WorkItemKey;
  /** The work item's status, `todo` without one. */
  status: WorkStatus;
  /** The stored work item, absent when the item has none. */
  work?: WorkItem;
  /** The next-step sentence. */
  advice: string;
  explanations: CodeExplanation[];
}

export interface QueueWindow {
  /** Items passing the filters. */
  total: number;
  /** Their recoverable amounts together. */
  recoverable: number;
  rows: QueueRow[];
}

export interface ClaimsQuery {
  analysis: number;
  outcome?: LineClass | 'all';
  /** Contained, lower-cased, in the masked PCN, patient name, payer and procedures. */
  search?: string;
  offset?: number;
  /** Rows at most (default 200). */
  count?: number;
}

/** One claim of the claims browser. */
export interface ClaimRow {
  id: string;
  /** Through the redactor. */
  pcn: string;
  /** The patient's display name through the redactor. */
  patient: string;
  /** The payment's payer name. */
  payer: string;
  /** CLP02 as written. */
  status: string;
  /** The service lines' procedures. */
  procedures: string[];
  billed: number;
  paid: number;
  patientResp: number;
  balanced: boolean;
  balanceDiff: number;
  /** The distinct classes of its analysis lines, in the order of their first line. */
  classes: LineClass[];
}

export interface ClaimsPage {
  /** Claims passing the filters. */
  total: number;
  rows: ClaimRow[];
}

/** An adjustment with its CARC title and CAS group name (null when the tables lack them). */
export interface AdjustmentView {
  group: string;
  carc: string;
  amount: number;
  carcTitle: string | null;
  groupName: string | null;
}

/** A remark code with its RARC text (null when the table lacks it). */
export interface RemarkView {
  code: string;
  text: string | null;
}

export interface ClaimDetailLine {
  id: string;
  procedure: string;
  modifiers: string[];
  /** The procedure's description (SVC01's seventh part), only when the line gives one. */
  description?: string;
  /** SVC06's procedure, empty when there is none. */
  originalProcedure: string;
  /** The line's rendering NPI (REF*HPI) through the redactor, only when the line names one. */
  renderingNpi?: string;
  /** The line's service date, else the claim's statement-from date. */
  serviceDate: string;
  units: string;
  billed: number;
  allowed: number | null;
  paid: number;
  balanced: boolean;
  balanceDiff: number;
  adjustments: AdjustmentView[];
  remarks: RemarkView[];
  /** The line's analysis line, when the analysis has one. */
  analysis?: { cls: LineClass; reason: string; submittedProcedure: string };
}

/** One claim in full, with identifiers and segments through the redactor. */
export interface ClaimDetail {
  id: string;
  fileName: string;
  paymentId: string;
  pcn: string;
  patient: string;
  memberId: string;
  payer: string;
  icn: string;
  status: string;
  renderingNpi?: string;
  crossoverPayer?: string;
  billed: number;
  paid: number;
  patientResp: number;
  balanced: boolean;
  balanceDiff: number;
  adjustments: AdjustmentView[];
  remarks: RemarkView[];
  lines: ClaimDetailLine[];
  /** The claim's first and last segment, counted from 0. */
  segmentStart: number;
  segmentEnd: number;
  /** The redactor was masking. */
  masked: boolean;
  segments: SegmentView[];
}
