// What the sample-data tour asks of the kept analysis.
import type { EngineCore } from './core';
import type { EngineHandle } from './store';

export function tourApi(core: EngineCore) {
  return {
    /**
     * The claim to open for a flagged anomaly: that of the first downcode or
     * underpayment item with a claim, else of the first item with one; null without.
     */
    anomalyClaimId: (analysis: EngineHandle): string | null => core.json('anomaly_claim_id', { analysis }),
  };
}
