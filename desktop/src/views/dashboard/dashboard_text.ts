// The dashboard's sentences from its figures: pure, so their plural rules and
// thresholds read the same wherever they are checked.
import type { DueSoon, MatchSummary, SystemicPattern } from '../../engine/facade';
import type { Tone } from '../../app/ui';
import { countOf, dollarsText, formatMoneyCell, plural } from '../shared/format';

/** The tie-out card's value: balanced, or how many payments are off. */
export function tieOutValue(unbalancedPayments: number): { text: string; tone: Tone } {
  return unbalancedPayments === 0 ? { text: 'Balanced ✓', tone: 'ok' } : { text: `${unbalancedPayments} off`, tone: 'bad' };
}

/** "<payments> payments · <n> warning(s)", with " · <n> dup ERA" when duplicate remittances were seen. */
export function tieOutLine(payments: number, warnings: number, duplicateRemits: number): string {
  return `${payments} payments · ${countOf(warnings, 'warning')}${duplicateRemits > 0 ? ` · ${duplicateRemits} dup ERA` : ''}`;
}

/** The suspected card's hint: the amount past filing when there is one, else a reminder to verify. */
export function suspectedHint(items: number, expiredCents: number): string {
  return expiredCents > 0 ? `${items} items · $${dollarsText(expiredCents)} past filing` : `${items} work items · verify before appeal`;
}

export const confirmedHint = (count: number) => `${countOf(count, 'item')} confirmed / in appeal`;
export const recoveredHint = (count: number) => `${countOf(count, 'item')} marked recovered`;

/** The deadline strip's sentence; null when nothing is due within 30 days. */
export function deadlineAlert(due: DueSoon): { text: string; tone: Tone } | null {
  if (due.count === 0) return null;
  const critical = due.critical > 0 ? ` (${due.critical} critical ≤14d)` : '';
  return {
    text: `⚠ Appeal & timely-filing deadline alert: ${due.count} open ${plural(due.count, 'item')} due within 30 days${critical} · ${formatMoneyCell(due.atRisk)} at risk`,
    tone: due.critical > 0 ? 'bad' : 'warn',
  };
}

/** One badge per kind of doubtful match that occurred, in a fixed order. */
export function matchWarnings(match: MatchSummary): { text: string; tone: Tone }[] {
  const warnings: { text: string; tone: Tone }[] = [];
  if (match.duplicateRemitPayments > 0)
    warnings.push({
      text: `⚠ ${match.duplicateRemitPayments} duplicate ERA payment(s) detected (same payer/trace/date/amount)`,
      tone: 'warn',
    });
  if (match.multipleCandidates > 0)
    warnings.push({ text: `⚠ ${match.multipleCandidates} ambiguous 837↔835 match(es) with multiple candidates`, tone: 'warn' });
  if (match.lowConfidence > 0)
    warnings.push({ text: `${match.lowConfidence} low-confidence 837↔835 match(es) (patient + DOS fallback)`, tone: 'brand' });
  return warnings;
}

/** A pattern's second line: the shared rendering NPI or CPT (as the pattern holds it), then the CARC's title. */
export function patternLine(pattern: Pick<SystemicPattern, 'dimension' | 'dimensionValue' | 'carcTitle'>): string {
  if (pattern.dimension === 'rendering_npi') return `Shared Rendering NPI ${pattern.dimensionValue} · ${pattern.carcTitle}`;
  if (pattern.dimension === 'cpt') return `Shared CPT ${pattern.dimensionValue} · ${pattern.carcTitle}`;
  return pattern.carcTitle;
}

/** A class's share of all service lines in percent; 0 without lines. */
export const sharePercent = (count: number, total: number): number => (total > 0 ? (count / total) * 100 : 0);
