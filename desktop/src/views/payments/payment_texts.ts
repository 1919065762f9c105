// The payments view's texts and states that come from numbers: the lines of a
// payment's head, its claims box, the tie-out badges of a payment, its bank
// match badge and the badge row of the match.
import type { DepositMatch, DepositMatchResult, PaymentCard } from '../../engine/facade';
import type { Tone } from '../../app/ui';
import { countOf, dollarsText as dollars } from '../shared/format';

export interface BadgeText {
  tone: Tone;
  text: string;
}

/** A field of the head line: "—" when the payment has none. */
const orDash = (text: string) => text || '—';

/** The line under the payer: file, ST control number, version, method, trace and payment date. */
export function paymentHeadLine(card: Pick<PaymentCard, 'fileName' | 'controlNumber' | 'version' | 'method' | 'trace' | 'paymentDate'>): string {
  return `${card.fileName} · ST ${card.controlNumber} · ${orDash(card.version)} · ${orDash(card.method)} · Trace ${card.trace} · Paid ${orDash(card.paymentDate)}`;
}

/** The label of the box with the sum of the claims' payments. */
export const claimsPaidLabel = (claims: number): string => `ΣCLP04 (${countOf(claims, 'claim')})`;

/** The payment's tie-out badge. */
export function tieOutBadge(card: { balanced: boolean; diff: number }): BadgeText {
  return card.balanced ? { tone: 'ok', text: 'Tied out to the penny ✓' } : { tone: 'bad', text: `Out of balance by ${dollars(card.diff)}` };
}

/** The payment's bank match badge. */
export function matchBadge(match: Pick<DepositMatch, 'status' | 'candidates' | 'diffCents'>): BadgeText {
  switch (match.status) {
    case 'matched_trace':
      return { tone: 'ok', text: 'Bank matched (TRN02 exact) ✓' };
    case 'matched_amount_date':
      return { tone: 'brand', text: 'Low-confidence ($ + date)' };
    case 'multiple_candidates':
      return { tone: 'warn', text: `Multiple bank candidates (${match.candidates.length || 2}) — review` };
    case 'amount_mismatch':
      return { tone: 'warn', text: `Bank diff ${dollars(match.diffCents)}` };
    case 'missing_deposit':
      return { tone: 'bad', text: 'No bank deposit found' };
    case 'no_deposit_expected':
      return { tone: 'neutral', text: 'No deposit expected (this payment moves no money)' };
  }
}

/** The badge row of a match: the matched count always, the others when above 0. */
export function matchCountBadges(r: Omit<DepositMatchResult, 'deposits' | 'matches' | 'unmatchedDeposits'> & { unmatched: number }): BadgeText[] {
  const badges: BadgeText[] = [{ tone: 'ok', text: `Exact / matched: ${r.matchedCount}` }];
  const counted: [number, Tone, string][] = [
    [r.lowConfidenceCount, 'brand', 'Low-confidence ($ + date)'],
    [r.ambiguousCount, 'warn', 'Multiple candidates (review)'],
    [r.missingDepositCount, 'bad', 'ERA with NO bank deposit'],
    [r.noDepositExpectedCount, 'neutral', 'ERA moving no money (no deposit expected)'],
    [r.mismatchCount, 'warn', 'Amount mismatch'],
    [r.duplicateDepositsCount, 'warn', 'Duplicate bank rows'],
    [r.unmatched, 'neutral', 'Bank deposits without ERA'],
  ];
  for (const [n, tone, label] of counted) if (n > 0) badges.push({ tone, text: `${label}: ${n}` });
  return badges;
}

/** The message after an import of bank files that gave `n` deposits. */
export const importMessage = (n: number): string =>
  n > 0 ? `Loaded ${n} bank deposit(s) locally (0 bytes uploaded).` : 'No credit/deposit rows detected in the uploaded bank CSV/BAI2 file.';
