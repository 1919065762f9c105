// The claim detail's sentences: the line under its title and a line's note on a
// changed procedure.
import type { ClaimDetail, ClaimDetailLine } from '../../engine/facade';

/** Patient, member id, payer, ICN and CLP02; the rendering NPI and the crossover payer when the claim has them. */
export function claimLine(detail: Pick<ClaimDetail, 'patient' | 'memberId' | 'payer' | 'icn' | 'status' | 'renderingNpi' | 'crossoverPayer'>): string {
  let text = `${detail.patient} · Member ${detail.memberId} · ${detail.payer} · ICN ${detail.icn} · CLP02 ${detail.status}`;
  if (detail.renderingNpi) text += ` · Rendering NPI ${detail.renderingNpi}`;
  if (detail.crossoverPayer) text += ` · Crossover: ${detail.crossoverPayer}`;
  return text;
}

/**
 * A line paid under another procedure than billed: the payer's original (SVC06)
 * first, else the procedure of the submitted claim's line; null when neither differs.
 */
export function recodedNote(line: Pick<ClaimDetailLine, 'procedure' | 'originalProcedure' | 'analysis'>): string | null {
  if (line.originalProcedure && line.originalProcedure !== line.procedure) return `billed as ${line.originalProcedure}`;
  const submitted = line.analysis?.submittedProcedure ?? '';
  if (submitted && submitted !== line.procedure) return `837 billed ${submitted}`;
  return null;
}
