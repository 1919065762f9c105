// Acknowledgement linking: the 277CA statuses and 999 responses of submitted claims.
import type { EngineCore } from './core';
import type { EngineHandle } from './store';
import type { AckBatch, AckClaim } from './format_types';

export interface AckLink {
  /** The 277CA claim status that counts (the latest). */
  claim: AckClaim | null;
  /**
   * The batch-level response that counts: the 999 response for the claim's GS
   * and ST control numbers, the 999 rejection of its whole group, or a 277CA
   * rejection of its whole 837 transaction or of its billing provider's claims.
   */
  batch: AckBatch | null;
  /** The earliest accepted or received status date, or empty. */
  firstAcceptedDate: string;
}

export function ackLinkApi(core: EngineCore) {
  return {
    /** Submitted claim id to its link, for the stored submissions' claims that have any acknowledgement. */
    linkAcks: (subs: readonly EngineHandle[], acks: readonly EngineHandle[]): Record<string, AckLink> =>
      core.json('link_acks', { subs, acks }),
    idDigitsMatch: (a: string, b: string): boolean => core.json('id_digits_match', { a, b }),
    /** "277CA-A7:21" (a claim or batch status), or "999-" and the batch result ("?" without a batch). */
    ackCodeLabel: (link: AckLink): string => core.json('ack_code_label', { link }),
    /** The sentence that says who rejected the claim, when and why. */
    ackRejectionText: (link: AckLink): string => core.json('ack_rejection_text', { link }),
  };
}
