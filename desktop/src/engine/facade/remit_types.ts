// The records of a parsed 835 remittance file, as the engine writes them.
import type { ParseIssue, PersonName, X12Delimiters } from './types';

/** One CAS triplet; amounts are integer cents. */
export interface CasAdjustment {
  group: string;
  carc: string;
  amount: number;
  quantity?: string;
  segmentIndex: number;
}

/** One SVC loop. */
export interface ServiceLine {
  id: string;
  qualifier: string;
  procedure: string;
  modifiers: string[];
  /** SVC01's seventh part, the procedure's description; only when the line gives one. */
  description?: string;
  charge: number;
  paid: number;
  revenueCode: string;
  units: string;
  originalQualifier: string;
  originalProcedure: string;
  originalModifiers: string[];
  originalUnits: string;
  serviceDate: string;
  serviceDateEnd: string;
  adjustments: CasAdjustment[];
  allowed: number | null;
  remarks: string[];
  controlNumber: string;
  /** REF*HPI of the line; empty when the line names none (the claim's NM1*82 stands for it). */
  renderingNpi: string;
  segmentStart: number;
  segmentEnd: number;
  balanced: boolean;
  balanceDiff: number;
}

/** One CLP loop. */
export interface RemitClaim {
  id: string;
  pcn: string;
  status: string;
  charge: number;
  paid: number;
  patientResponsibility: number;
  filingIndicator: string;
  payerClaimControl: string;
  facilityCode: string;
  frequency: string;
  drg: string;
  patient: PersonName;
  insured: PersonName | null;
  correctedPatient: PersonName | null;
  renderingNpi: string;
  crossoverPayer?: string;
  statementFrom: string;
  statementTo: string;
  receivedDate: string;
  adjustments: CasAdjustment[];
  serviceLines: ServiceLine[];
  remarks: string[];
  coverageAmount: number | null;
  interestAmount: number | null;
  segmentStart: number;
  segmentEnd: number;
  balanced: boolean;
  balanceDiff: number;
}

export interface PayerIdentity {
  name: string;
  id: string;
  idQualifier: string;
  contact: string;
}

export interface PayeeIdentity {
  name: string;
  npi: string;
  tin: string;
  idQualifier: string;
}

export interface PaymentTotals {
  sumClaimPaid: number;
  sumPlb: number;
  expectedPayment: number;
  diff: number;
  balanced: boolean;
}

/** One PLB reason; positive when the payer takes money back. */
export interface PlbAdjustment {
  reason: string;
  reference: string;
  amount: number;
}

export interface Plb {
  providerId: string;
  fiscalPeriodDate: string;
  adjustments: PlbAdjustment[];
  segmentIndex: number;
}

/** One ST..SE transaction set. */
export interface Payment {
  id: string;
  fileId: string;
  fileName: string;
  transactionIndex: number;
  controlNumber: string;
  version: string;
  handlingCode: string;
  amount: number;
  creditDebit: string;
  method: string;
  paymentDate: string;
  traceNumber: string;
  payerTin: string;
  productionDate: string;
  payer: PayerIdentity;
  payee: PayeeIdentity;
  claims: RemitClaim[];
  plbs: Plb[];
  issues: ParseIssue[];
  totals: PaymentTotals;
  segmentStart: number;
  segmentEnd: number;
}

/** One parsed 835 file, with the element list of every kept segment. */
export interface RemitFile {
  id: string;
  name: string;
  size: number;
  kind: '835';
  payments: Payment[];
  issues: ParseIssue[];
  segments: string[][];
  delimiters: X12Delimiters;
}

/** A RemitFile without its segments, as the views hold it. */
export type SlimRemitFile = Omit<RemitFile, 'segments'>;

export interface Parse835Options {
  fileId: string;
  /** Bytes; the text's length in characters when absent. */
  size?: number;
}
