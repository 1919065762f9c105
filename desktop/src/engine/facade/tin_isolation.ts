// Workspace isolation by tax ID. The engine keeps the narrowed copies of the
// latest isolation under handles of their own; the result names, per kept file,
// the handle to read it by and the payments or claims it keeps, so that the
// front end filters its slim copies the same way.
import type { EngineCore } from './core';
import type { EngineHandle } from './store';
import type { SubmittedClaim } from './format_types';
import type { Payment } from './remit_types';

export interface IsolatedRemitFile {
  /** The handle to read the kept file by: the input's own when it keeps every payment. */
  handle: EngineHandle;
  sourceHandle: EngineHandle;
  fileId: string;
  paymentIds: string[];
}

export interface IsolatedSubmissionFile {
  handle: EngineHandle;
  sourceHandle: EngineHandle;
  fileId: string;
  claimIds: string[];
}

export interface TinFilterResult {
  /** The files that keep something, in input order. */
  remits: IsolatedRemitFile[];
  subs: IsolatedSubmissionFile[];
  excludedRemitPayments: number;
  excludedSubmissions: number;
  unknownTinPayments: number;
  unknownTinSubmissions: number;
}

export interface TinFilterOptions {
  includeUnknownTin?: boolean;
}

export function tinIsolationApi(core: EngineCore) {
  const tinKey = (tin: string, npi: string): string => core.json('tin_key', { tin, npi });
  return {
    /** Letters and digits only, upper case. */
    normalizeTin: (text: string | null | undefined): string => core.json('normalize_tin', undefined, text ?? ''),
    paymentTinKey: (payment: Pick<Payment, 'payee'>): string => tinKey(payment.payee.tin, payment.payee.npi),
    claimTinKey: (claim: Pick<SubmittedClaim, 'billingTin' | 'billingNpi'>): string =>
      tinKey(claim.billingTin, claim.billingNpi),
    /**
     * Keeps the payments and submitted claims of the workspace's tax ID (and those
     * without one when `includeUnknownTin` is on). Replaces the engine's previous
     * isolation: its copies' handles are released.
     */
    filterByTin: (
      remits: readonly EngineHandle[],
      subs: readonly EngineHandle[],
      tin: string,
      options: TinFilterOptions = {},
    ): TinFilterResult =>
      core.json('filter_by_tin', { remits, subs, tin, includeUnknownTin: options.includeUnknownTin ?? false }),
  };
}
