// What the fee-schedule view computes: a contract rate from the add form, the
// Medicare setting choices, and the sample prices under a workspace's settings.
import type { FeeScheduleRow, MpfsSettings } from '../../engine/facade';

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
