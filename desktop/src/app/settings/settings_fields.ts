// The detection settings' number fields: what each edits, the range it offers
// and the value an entry of 0 or of no number gives.

export interface DetectionSettings {
  ghostDays: number;
  minSamples: number;
  lookbackDays: number;
}

export interface NumberSettingField {
  key: keyof DetectionSettings;
  label: string;
  min: number;
  max: number;
  fallback: number;
}

export const detectionFields: readonly NumberSettingField[] = [
  { key: 'ghostDays', label: 'Flag submitted claims as unpaid after (days)', min: 7, max: 365, fallback: 30 },
  { key: 'minSamples', label: 'Minimum samples for an underpayment baseline', min: 3, max: 50, fallback: 5 },
  { key: 'lookbackDays', label: 'PLB takeback contractual lookback window (days)', min: 90, max: 1460, fallback: 365 },
];

/** The most days, either way, that the analysis takes. */
export const MAX_DAYS = 1_000_000;

/**
 * The text read as a whole number of days: a fraction is cut to its whole part
 * and the count kept within what the analysis takes, so no entry can stop the
 * analysis; NaN when the text is no number.
 */
function wholeDays(text: string): number {
  const n = Math.trunc(Number(text));
  return Number.isNaN(n) ? n : Math.max(-MAX_DAYS, Math.min(MAX_DAYS, n));
}

/** A field's text read as a number; 0 or no number gives the fallback. Values outside the offered range stay. */
export function readSettingNumber(text: string, fallback: number): number {
  const n = wholeDays(text);
  return n === 0 || Number.isNaN(n) ? fallback : n;
}

/** A rule's day field: the text read as a number, so an empty field gives 0. */
export function readRuleDays(text: string): number {
  const n = wholeDays(text);
  return Number.isNaN(n) ? 0 : n;
}
