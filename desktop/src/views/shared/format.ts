// The texts every view shows for amounts, counts and deadlines: pure functions,
// so the cells and the views' sentences read the same way.
import type { Tone } from '../../app/ui';

/** The grouped whole dollars and two-digit cents of an amount's magnitude ("1,234.56"). */
function magnitude(cents: number, grouped: boolean): string {
  const whole = Math.abs(Math.round(cents));
  const dollars = Math.floor(whole / 100);
  const rest = String(whole % 100).padStart(2, '0');
  const dollarText = grouped ? dollars.toLocaleString('en-US') : String(dollars);
  return `${dollarText}.${rest}`;
}

/** An amount cell's text: "—" without a value, else "$1,234.56" or "-$1,234.56". */
export function formatMoneyCell(cents: number | null | undefined): string {
  if (cents === null || cents === undefined) return '—';
  return `${Math.round(cents) < 0 ? '-' : ''}$${magnitude(cents, true)}`;
}

/** Plain dollars with two decimals, no grouping and no sign of currency ("1234.56", "-0.05"). */
export function dollarsText(cents: number): string {
  return `${Math.round(cents) < 0 ? '-' : ''}${magnitude(cents, false)}`;
}

/** The word for a count: `one` when the count is 1, else `many` (by default `one` and "s"). */
export function plural(count: number, one: string, many = `${one}s`): string {
  return count === 1 ? one : many;
}

/** "<n> <word>" with the word made plural unless the count is 1. */
export function countOf(count: number, one: string, many?: string): string {
  return `${count} ${plural(count, one, many)}`;
}

/** The rows a record names one by one and how many more it counts: "row 2 has no CPT, row 3 …, and 4 more". */
export function namedRowsText(skips: { count: number; rows: readonly { row: number; reason: string }[] }): string {
  const named = skips.rows.map((r) => `row ${r.row} ${r.reason}`);
  const more = skips.count - skips.rows.length;
  if (more > 0) named.push(`and ${more} more`);
  return named.join(', ');
}

/**
 * What an import left out, as the sentence its message ends with: "3 rows
 * skipped: row 2 has no CPT, row 3 …, and 4 more." Empty when nothing was skipped.
 */
export function skippedRowsText(skips: { count: number; rows: readonly { row: number; reason: string }[] }): string {
  if (skips.count === 0) return '';
  return `${countOf(skips.count, 'row')} skipped: ${namedRowsText(skips)}.`;
}

/** A list as a sentence writes it: "a", "a and b", "a, b and c". */
export function listText(items: readonly string[]): string {
  if (items.length <= 1) return items.join('');
  return `${items.slice(0, -1).join(', ')} and ${items.at(-1)}`;
}

/** The rows an import left out by design, as the engine counts them. */
export interface LeftOutSummary {
  count: number;
  rows: readonly number[];
  kinds: Partial<Record<string, number>>;
  otherTypes: readonly string[];
}

const LEDGER_KINDS: readonly [kind: string, word: string][] = [
  ['payment', 'payment'],
  ['adjustment', 'adjustment'],
  ['credit', 'credit'],
  ['refund', 'refund'],
  ['writeOff', 'write-off'],
];

/**
 * The rows an import left out by design, by what they are, then the first
 * rows: '120 payment, adjustment and refund rows, 69 totals and 2 report
 * lines (rows 6, 8, 9 …)'. Empty when none was.
 */
export function leftOutText(left: LeftOutSummary, { rows: named = true }: { rows?: boolean } = {}): string {
  if (left.count === 0) return '';
  const n = (kind: string) => left.kinds[kind] ?? 0;
  const parts: string[] = [];
  const ledgerWords = LEDGER_KINDS.filter(([kind]) => n(kind) > 0).map(([, word]) => word);
  const others = n('otherType');
  if (others > 0) {
    const named = left.otherTypes.map((t) => `"${t}"`);
    ledgerWords.push(...named, ...(others > named.length ? ['other'] : []));
  }
  const ledger = LEDGER_KINDS.reduce((sum, [kind]) => sum + n(kind), 0) + others;
  if (ledger > 0) parts.push(`${ledger} ${listText(ledgerWords)} ${plural(ledger, 'row')}`);
  if (n('total') > 0) parts.push(countOf(n('total'), 'total'));
  if (n('reportLine') > 0) parts.push(countOf(n('reportLine'), 'report line'));
  if (n('reversal') > 0) {
    const cancelled = n('reversed');
    parts.push(
      countOf(n('reversal'), 'charge reversal') +
        (cancelled > 0 ? ` with the ${countOf(cancelled, 'charge')} ${plural(n('reversal'), 'it cancels', 'they cancel')}` : ''),
    );
  }
  if (!named) return listText(parts);
  const rows = left.rows.length === 1 && left.count === 1 ? `row ${left.rows[0]}` : `rows ${left.rows.join(', ')}${left.count > left.rows.length ? ' …' : ''}`;
  return `${listText(parts)} (${rows})`;
}

/**
 * The rows of a file read as UTF-8 that hold bytes that are not UTF-8 text:
 * '1 row holds bytes that are not UTF-8 text, shown as "�": row 3.' Empty
 * when none does.
 */
export function notTextRowsText(rows: { count: number; rows: readonly { row: number }[] }): string {
  if (rows.count === 0) return '';
  const named = rows.rows.map((r) => `row ${r.row}`);
  const more = rows.count - rows.rows.length;
  if (more > 0) named.push(`and ${more} more`);
  return `${countOf(rows.count, 'row')} ${plural(rows.count, 'holds', 'hold')} bytes that are not UTF-8 text, shown as "�": ${named.join(', ')}.`;
}

/**
 * The header cells an import read its columns from, one text per column found
 * ('the date from "Posting Date"'); a column given without a header is left out.
 */
export function columnsReadTexts(columns: readonly (readonly [what: string, header: string])[]): string[] {
  return columns.flatMap(([what, header]) => (header ? [`${what} from "${header}"`] : []));
}

/** How a number of days left until a deadline shows: a badge in a tone, or muted text. */
export interface DaysLeftView {
  text: string;
  /** The badge's tone; absent when the text stands as muted text without a badge. */
  tone?: Tone;
}

/** null: "—"; past: "Expired <n>d ago"; 0 to 14: bad; 15 to 30: warn; later: plain "<d>d". */
export function daysLeftView(days: number | null | undefined): DaysLeftView {
  if (days === null || days === undefined) return { text: '—' };
  if (days < 0) return { text: `Expired ${-days}d ago`, tone: 'neutral' };
  if (days <= 14) return { text: `${days}d left`, tone: 'bad' };
  if (days <= 30) return { text: `${days}d left`, tone: 'warn' };
  return { text: `${days}d` };
}
