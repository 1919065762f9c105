// The derived values' inputs of a state as the page makes them, with no tax ID
// and the analysis day fixed.
import type { DeriveInputs } from '../../src/app/derive';
import type { AppState } from '../../src/app/state';

export const inputsOf = (s: AppState, over: Partial<DeriveInputs> = {}): DeriveInputs => ({
  remits: s.remits,
  submissions: s.submissions,
  acks: s.acks,
  tin: '',
  includeUnknownTin: false,
  options: { today: '2024-06-15' },
  mask: false,
  ...over,
});
