// What the fee-schedule view computes: a contract rate from the add form and
// what is wrong with the form when it adds none, what an import of a fee CSV
// says (the columns it read, the rows it skipped, the rates of the file that
// repeat one another) and which earlier rates it duplicates, the Medicare
// setting choices, and the sample prices under a workspace's settings.
import type { FeeColumns, FeeScheduleImport, FeeScheduleRow, MpfsSettings } from '../../engine/facade';
import { columnsReadTexts, countOf, leftOutText, namedRowsText, notTextRowsText, plural, skippedRowsText } from '../shared/format';

export interface FeeForm {
  payer: string;
  cpt: string;
  modifier: string;
  allowed: string;
}

export const emptyFeeForm: FeeForm = { payer: '*', cpt: '', modifier: '', allowed: '' };

/**
 * The rate the form adds, given the allowed text read as cents (null when it
 * is unreadable); none for a blank CPT or an amount of 0 or less.
 */
export function feeRowFromForm(form: FeeForm, allowedCents: number | null, ms: number): FeeScheduleRow | null {
  const procedure = form.cpt.trim().toUpperCase();
  if (!procedure || allowedCents === null || !(allowedCents > 0)) return null;
  const modifier = form.modifier.trim().toUpperCase();
  return {
    id: `fs-${ms}`,
    payerPattern: form.payer.trim() || '*',
    procedure,
    ...(modifier ? { modifier } : {}),
    allowedCents,
  };
}

/** What keeps the form from adding a rate, per field; empty when it adds one. */
export interface FeeFormProblems {
  cpt?: string;
  allowed?: string;
}

/** Why the form adds no rate, given the allowed text read as cents (null when it is unreadable). */
export function feeFormProblems(form: FeeForm, allowedCents: number | null): FeeFormProblems {
  const problems: FeeFormProblems = {};
  if (!form.cpt.trim()) problems.cpt = 'Enter a CPT code.';
  const allowed = form.allowed.trim();
  if (!allowed) problems.allowed = 'Enter the allowed amount.';
  else if (allowedCents === null) problems.allowed = `Cannot read "${allowed}" as an amount.`;
  else if (!(allowedCents > 0)) problems.allowed = 'The allowed amount must be above $0.';
  return problems;
}

export type FeeImportTone = 'ok' | 'warn' | 'bad';

/**
 * Which header cell each column was read from, so that a wrong pick shows at
 * once: 'Read CPT from "CPT Code", the allowed amount from "Allowed Amount", the
 * payer from "Payer Name", the modifier from "Modifier".' Only the columns found.
 */
export function feeColumnsText(columns: FeeColumns): string {
  const modifiers = columns.modifiers ?? [];
  const named = columnsReadTexts([
    ['CPT', columns.procedure],
    ['the allowed amount', columns.allowed],
    ['the payer', columns.payer],
    ...(modifiers.length > 1 ? [] : ([['the modifier', columns.modifier]] as const)),
    ['the note', columns.note],
  ]);
  // "the modifiers from "Mod 1" and "Mod 2"": every modifier column a file has.
  if (modifiers.length > 1) {
    const quoted = modifiers.map((m) => `"${m}"`);
    const list = `${quoted.slice(0, -1).join(', ')} and ${quoted.at(-1)}`;
    named.splice(columns.payer ? 3 : 2, 0, `the modifiers from ${list}`);
  }
  return named.length ? `Read ${named.join(', ')}.` : '';
}

/**
 * Whose rates a file without a payer column holds: the payers its lines name
 * above their rates ('The payer from the lines that name it above its rates:
 * "Aetna PPO" on line 4, …'), or, when none does, that they apply to every
 * payer. Empty for a file with a payer column.
 */
export function feePayersText(read: Pick<FeeScheduleImport, 'columns' | 'payerLines' | 'everyPayer'>): string {
  if (read.columns.payer) return '';
  const lines = read.payerLines ?? { count: 0, rows: [] };
  if (lines.count > 0) {
    const named = lines.rows.map((r) => `"${r.reason}" on line ${r.row}`);
    const more = lines.count - lines.rows.length;
    if (more > 0) named.push(`and ${more} more`);
    return `The payer from the lines that name it above its rates: ${named.join(', ')}.`;
  }
  return read.everyPayer ? 'No column or line names the payer, so the rates apply to every payer.' : '';
}

/**
 * The rates of a file that repeat the payer, CPT and modifier of an earlier
 * one: "2 rows repeat the payer, CPT and modifier of an earlier row, whose rate
 * applies: row 5 repeats row 2, row 9 repeats row 3." Empty when none does.
 */
export function repeatedRatesText(repeated: FeeScheduleImport['repeated']): string {
  if (repeated.count === 0) return '';
  const named = namedRowsText({ count: repeated.count, rows: repeated.rows.map((r) => ({ row: r.row, reason: `repeats row ${r.earlier}` })) });
  const verb = plural(repeated.count, 'repeats', 'repeat');
  return `${countOf(repeated.count, 'row')} ${verb} the payer, CPT and modifier of an earlier row, whose rate applies: ${named}.`;
}

/**
 * What an import of a fee CSV says: a failure when it found no columns or no
 * rate; else the count, the header cells read, then the rows it skipped and
 * the rates that repeat an earlier one, either of which makes it a warning.
 */
export function feeImportMessage(read: FeeScheduleImport): { tone: FeeImportTone; text: string } {
  if (!read.columnsFound) return { tone: 'bad', text: 'Could not find CPT and Allowed/Rate columns in that CSV.' };
  const columns = feeColumnsText(read.columns);
  const payers = feePayersText(read);
  const notText = notTextRowsText(read.notText ?? { count: 0, rows: [] });
  // Totals and a report's lines are no rates: told, not warned of.
  const left = read.leftOut && read.leftOut.count > 0 ? `Left out ${leftOutText(read.leftOut)}.` : '';
  const skipped = skippedRowsText(read.skipped);
  const sentences = (...parts: string[]) => parts.filter(Boolean).join(' ');
  if (read.rows.length === 0)
    return {
      tone: 'bad',
      text:
        skipped || left
          ? sentences('No contracted rates imported.', columns, left, skipped)
          : sentences('No contracted rates imported: that CSV has no rows below its header.', columns),
    };
  const repeated = repeatedRatesText(read.repeated);
  return {
    tone: skipped || repeated || notText ? 'warn' : 'ok',
    text: sentences(`Imported ${read.rows.length} contracted rates locally (0 bytes uploaded).`, columns, payers, left, skipped, notText, repeated),
  };
}

/** A rate's payer pattern, CPT and modifier as pricing compares them: trimmed, in upper case, a blank pattern as "*". */
function pricingKey(row: FeeScheduleRow): string {
  return `${row.payerPattern.trim().toUpperCase() || '*'}\u0000${row.procedure.trim().toUpperCase()}\u0000${(row.modifier ?? '').trim().toUpperCase()}`;
}

/**
 * The rates of the schedule with the payer pattern, CPT and modifier of an
 * imported rate: pricing keeps using these, since among equal rates the first wins.
 */
export function earlierRates(schedule: readonly FeeScheduleRow[], imported: readonly FeeScheduleRow[]): FeeScheduleRow[] {
  // A first import has nothing to compare: the keys of its rows are not made at all.
  if (schedule.length === 0 || imported.length === 0) return [];
  const keys = new Set(imported.map(pricingKey));
  return schedule.filter((row) => keys.has(pricingKey(row)));
}

/** The note on rates an import duplicates, and its button. */
export function earlierRatesText(count: number): { text: string; button: string } {
  return count === 1
    ? {
        text: '1 rate already in the schedule has the same payer, CPT and modifier as an imported one; the earlier rate still applies until it is removed.',
        button: 'Remove the earlier rate',
      }
    : {
        text: `${count} rates already in the schedule have the same payer, CPT and modifier as imported ones; the earlier rates still apply until they are removed.`,
        button: `Remove the ${count} earlier rates`,
      };
}

/** What the page says once the earlier rates are removed. */
export function removedRatesText(count: number): string {
  return `Removed ${countOf(count, 'earlier rate')}: pricing uses the imported ${plural(count, 'one', 'ones')} now.`;
}

/** The setting list's four choices: facility or not, and which conversion factor. */
export const mpfsSettingChoices = [
  { value: 'nf-std', nonFacility: true, qpp: false },
  { value: 'nf-qpp', nonFacility: true, qpp: true },
  { value: 'fac-std', nonFacility: false, qpp: false },
  { value: 'fac-qpp', nonFacility: false, qpp: true },
] as const;

export type MpfsSettingChoice = (typeof mpfsSettingChoices)[number]['value'];

/** A choice's label with the conversion factor of its kind. */
export function mpfsSettingLabel(choice: (typeof mpfsSettingChoices)[number], factors: { nonQpp: number; qpp: number }): string {
  const setting = choice.nonFacility ? 'Non-facility' : 'Facility';
  return choice.qpp ? `${setting} · $${factors.qpp} (QPP APM)` : `${setting} · $${factors.nonQpp} (non-QPP)`;
}

export function mpfsSettingOf(settings: Pick<MpfsSettings, 'nonFacility' | 'qpp'>): MpfsSettingChoice {
  return mpfsSettingChoices.find((c) => c.nonFacility === settings.nonFacility && c.qpp === settings.qpp)!.value;
}

/** The CPTs whose prices the Medicare card shows, in this order. */
export const sampleCpts = ['99213', '99214', '99215', '90837', '97110'] as const;

/** Each sample CPT with its price under the settings (computed also while pricing is off). */
export async function samplePrices(
  price: (procedure: string, settings: MpfsSettings) => Promise<number | null>,
  settings: MpfsSettings,
): Promise<{ cpt: string; cents: number | null }[]> {
  return Promise.all(sampleCpts.map(async (cpt) => ({ cpt, cents: await price(cpt, settings) })));
}
