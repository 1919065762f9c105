// The page engine's one PHI redactor. The object below holds no tokens itself:
// every method calls into the engine's instance, so views and writers (which
// also run in the engine) see the same numbering.
import type { EngineCore } from './core';
import type { EngineHandle } from './store';

export type RedactionCategory =
  | 'pcn'
  | 'name'
  | 'member'
  | 'trace'
  | 'icn'
  | 'payee'
  | 'payer'
  | 'ctrl'
  | 'clinician'
  | 'org';

export interface RedactedName {
  last: string;
  first: string;
}

export interface PhiRedactor {
  /** Masking on or off; fixed until the redactor is rebuilt. */
  readonly enabled: boolean;
  token(category: RedactionCategory, value: string): string;
  name(last: string, first: string): RedactedName;
  displayName(last: string, first: string): string;
  patientKeyDisplay(key: string): string;
  /** Tokens every identifier of the stored files in a fixed order (nothing while masking is off). */
  seed(remits: readonly EngineHandle[], subs: readonly EngineHandle[]): void;
  redactSegment(elements: readonly string[], componentSeparator: string): string[];
}

/** One segment of a remittance file as X12 text. */
export interface SegmentView {
  /** Position in the file's segment list (from 0). */
  index: number;
  text: string;
}

export function phiRedactorApi(core: EngineCore) {
  let enabled = false;
  const redactor: PhiRedactor = {
    get enabled() {
      return enabled;
    },
    // With masking off every value passes through; no call into the engine is needed.
    token: (category, value) => (enabled ? core.json('redactor_token', { category, value }) : value),
    name: (last, first) => (enabled ? core.json('redactor_name', { last, first }) : { last, first }),
    displayName: (last, first) => core.json('redactor_display_name', { last, first }),
    patientKeyDisplay: (key) => core.json('redactor_patient_key_display', { key }),
    seed: (remits, subs) => {
      core.json('redactor_seed', { remits, subs });
    },
    redactSegment: (elements, componentSeparator) =>
      enabled ? core.json('redactor_redact_segment', { elements, componentSeparator }) : [...elements],
  };
  return {
    redactor,
    /**
     * Replaces the engine's redactor with a new one (token numbers restart at 1)
     * and, with masking on, seeds it with the (isolated) files of the handles.
     */
    resetRedactor(masking: boolean, remits: readonly EngineHandle[] = [], subs: readonly EngineHandle[] = []): PhiRedactor {
      core.json('redactor_reset', { enabled: masking });
      enabled = masking;
      redactor.seed(remits, subs);
      return redactor;
    },
    /** The stored remittance file's segments from `first` to `last` (default: all), through the redactor. */
    segmentViews: (handle: EngineHandle, first?: number, last?: number): SegmentView[] =>
      core.json('segment_views', { handle, first, last }),
    /** The stored remittance file's shown segments, one a line, through the redactor. */
    rawSegmentText: (handle: EngineHandle): string => core.json('raw_segment_text', { handle }),
  };
}
