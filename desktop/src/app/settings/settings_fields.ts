// The detection settings' number fields: what each edits, the range it offers
// and the value an entry of 0 or of no number gives.
import { wholeDays } from '../workspaces';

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

/**
 * A field's text read as a number; 0 or no number gives the fallback. Values
 * outside the offered range stay; a fraction counts as its whole days and a
 * count beyond what the analysis takes as its limit, so no entry can stop the
 * analysis.
 */
export function readSettingNumber(text: string, fallback: number): number {
  const n = wholeDays(Number(text));
  return n === 0 || Number.isNaN(n) ? fallback : n;
}

/** A rule's day field: the text read as a number, so an empty field gives 0. */
export function readRuleDays(text: string): number {
  const n = wholeDays(Number(text));
  return Number.isNaN(n) ? 0 : n;
}
