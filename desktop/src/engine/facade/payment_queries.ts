// The payments view's and the trends view's queries: the engine answers what
// each screen shows, identifiers already through its redactor.
import type { EngineCore } from './core';
import { withDeposits, type BankDeposit, type EngineDepositMatchResult } from './bank';
import type { EngineHandle } from './store';
import type { BankTieOut, FileNote, PaymentCards, PromptPayWindow, TrendMonth } from './payment_queries_types';

export interface PaymentCardsQuery {
  /** The analysed (isolated) remittance files. */
  remits: readonly EngineHandle[];
  offset?: number;
  /** Cards at most (default 50). */
  count?: number;
}

export function paymentQueriesApi(core: EngineCore) {
  return {
    /** The payments of the files, files in order: their total and a window of cards. */
    paymentCards: (query: PaymentCardsQuery): PaymentCards => core.json('payment_cards', query),
    /** Every file-level issue of the files with its file's name. */
    fileNotes: (remits: readonly EngineHandle[]): FileNote[] => core.json('file_notes', { remits }),
    /** Every payment's match to the deposits, the counts, and the deposits no payment took. */
    bankTieOut(remits: readonly EngineHandle[], deposits: readonly BankDeposit[]): BankTieOut {
      const r = core.json('bank_tie_out', {
        remits,
        deposits,
      });
      return {
        ...withDeposits(r.match, deposits),
        unmatched: r.unmatched.map((u) => ({ deposit: deposits[u.index]!, trace: u.trace })),
      };
    },
    /** The kept analysis's prompt-pay candidates: their total and a window (default 20). */
    promptPayWindow: (analysis: number, offset = 0, count = 20): PromptPayWindow =>
      core.json('prompt_pay_window', { analysis, offset, count }),
    /** The payment months of the kept analysis's files and items, oldest first. */
    trendMonths: (analysis: number, today?: string): TrendMonth[] =>
      core.json('trend_months', today === undefined ? { analysis } : { analysis, today }),
  };
}
