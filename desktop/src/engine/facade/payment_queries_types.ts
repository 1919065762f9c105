// Records of the payments view's and the trends view's queries as the engine
// writes them. Identifiers in them have passed the page engine's redactor.
import type { PromptPayCandidate } from './analysis_types';
import type { BankDeposit, DepositMatchResult } from './bank';
import type { ParseIssue } from './types';

/** One adjustment of a PLB segment as the payment card's table shows it. */
export interface PlbRowView {
  reason: string;
  /** The reason's name; absent when it has none. */
  reasonName?: string;
  /** Through the redactor; empty when the adjustment has none. */
  reference: string;
  fiscalPeriod: string;
  /** Cents; positive when the payer takes money back. */
  amount: number;
}

/** One payment as its card shows it. */
export interface PaymentCard {
  id: string;
  fileName: string;
  /** Empty when the payer has no name. */
  payer: string;
  /** ST02. */
  controlNumber: string;
  version: string;
  /** BPR04, may be empty. */
  method: string;
  /** TRN02 through the redactor. */
  trace: string;
  /** BPR16, may be empty. */
  paymentDate: string;
  /** Through the redactor. */
  payeeName: string;
  /** The payee's NPI, else its TIN, through the redactor. */
  payeeId: string;
  /** Through the redactor; absent without a TIN. */
  payeeTin?: string;
  balanced: boolean;
  /** The net payment minus the expected payment. */
  diff: number;
  /** Number of claims. */
  claims: number;
  /** The sum of CLP04. */
  claimPaid: number;
  /** The sum of the PLB adjustments. */
  plbTotal: number;
  /** The claims' payments minus the PLB total. */
  expected: number;
  /** BPR02, negated for a debit. */
  net: number;
  debit: boolean;
  plbs: PlbRowView[];
  /** The journal entry as it is copied; only when the payment has PLB segments. */
  journalEntry?: string;
  issues: ParseIssue[];
}

export interface PaymentCards {
  /** Payments of all the files. */
  total: number;
  cards: PaymentCard[];
}

/** A file-level issue with its file's name. */
export interface FileNote {
  fileName: string;
  issue: ParseIssue;
}

/** A deposit no payment took, with its trace through the redactor. */
export interface UnmatchedDepositRow {
  deposit: BankDeposit;
  trace: string;
}

/** How the payments tie out to the bank deposits. */
export interface BankTieOut extends DepositMatchResult {
  /** The deposits no payment took, in list order. */
  unmatched: UnmatchedDepositRow[];
}

export interface PromptPayWindow {
  total: number;
  /** PCNs through the redactor. */
  rows: PromptPayCandidate[];
}

/** One payment month of the trends. */
export interface TrendMonth {
  /** YYYY-MM */
  month: string;
  deposits: number;
  plb: number;
  claims: number;
  /** Denied lines per 100 analysed lines; 0 without lines. */
  denialRate: number;
  /** Whole days from service to payment; null when no claim gave a value. */
  avgDaysToPay: number | null;
  recoverable: number;
  confirmed: number;
  recovered: number;
}
