// The states (never colours) in which the views show item types, line
// outcomes, claim statuses and evidence tiers.
import type { EvidenceTier, LineClass, RecoveryItemType } from '../../engine/facade';
import type { Tone } from '../../app/ui';

export const itemTypeTones: Record<RecoveryItemType, Tone> = {
  denial: 'bad',
  partial_denial: 'warn',
  underpayment: 'brand',
  downcode: 'brand',
  co45_zero: 'bad',
  ghost_ar: 'warn',
  front_end_reject: 'bad',
  plb: 'neutral',
  cob_followup: 'ok',
};

/** An outcome badge of the claims browser: paid is fine, reversals, forwarding and predeterminations are neutral, the rest need a look. */
export function lineClassTone(cls: LineClass): Tone {
  if (cls === 'paid') return 'ok';
  if (cls === 'reversal' || cls === 'cob' || cls === 'predetermination') return 'neutral';
  return 'warn';
}

/** A claim's CLP02 badge: denied is bad, a reversal or a predetermination neutral, every other status fine. */
export function claimStatusTone(status: string): Tone {
  if (status === '4') return 'bad';
  if (status === '22' || status === '25') return 'neutral';
  return 'ok';
}

export function evidenceTierTone(tier: EvidenceTier): Tone {
  if (tier === 'contract') return 'ok';
  if (tier === 'mpfs') return 'brand';
  return 'neutral';
}

/** The text state of a value shown in a tone. */
export const toneText: Record<Tone, string> = {
  neutral: 'text-fg',
  brand: 'text-brand',
  ok: 'text-ok',
  warn: 'text-warn',
  bad: 'text-bad',
};
