// The printed documents of the engine: the monthly recovery report, the appeal
// letters (PDF and DOCX) and the single-claim extract. Each reads the held
// (isolated) remittance files and the kept analysis by handle, masks identifying
// values through the engine's redactor, and takes its date from `now` (an ISO
// 8601 UTC timestamp with milliseconds), so the same inputs give the same bytes.
import type { EngineCore } from './core';
import { currentMoment, type ExportSource } from './exports';
import type { EngineHandle } from './store';

export type WorkStatus = 'todo' | 'confirmed' | 'appealed' | 'rebilled' | 'written_off' | 'recovered';

/** The reviewer's state of one recovery item. */
export interface WorkItem {
  status: WorkStatus;
  note?: string;
  confirmedCents?: number;
  recoveredCents?: number;
  /** ISO 8601 UTC date and time of the last change. */
  updatedAt: string;
}

/** A workspace's work items by work-item key (type|payer|pcn|procedure|serviceDate). */
export type WorkItemMap = Record<string, WorkItem>;

/** The active workspace's identity as the documents name it. */
export interface WorkspaceIdentity {
  name: string;
  /** The client's tax ID; empty when the workspace has none. */
  tin: string;
}

/** An appeal letter's subject and its twelve paragraphs, in order. */
export interface AppealLetter {
  subject: string;
  paragraphs: string[];
}

export function reportsApi(core: EngineCore) {
  const letterArgs = (source: ExportSource, itemId: string, workspace: WorkspaceIdentity, now: string) => ({
    remits: source.remits,
    analysis: source.analysis,
    itemId,
    workspaceName: workspace.name,
    tin: workspace.tin,
    now,
  });
  return {
    /** The client-facing monthly recovery report (PDF bytes); reviewer totals from the work items. */
    exportMonthlyReportPdf: (
      source: ExportSource,
      workspace: WorkspaceIdentity,
      workItems: WorkItemMap,
      now: string = currentMoment(),
    ): Uint8Array =>
      core.bytes('monthly_report_pdf', {
        remits: source.remits,
        analysis: source.analysis,
        workspaceName: workspace.name,
        tin: workspace.tin,
        workItems,
        now,
      }),
    /** The appeal letter of a recovery item (by its id) as text. */
    composeAppealLetter: (source: ExportSource, itemId: string, workspace: WorkspaceIdentity, now: string = currentMoment()): AppealLetter =>
      core.json('compose_appeal_letter', letterArgs(source, itemId, workspace, now)),
    /** The appeal letter of a recovery item (by its id) as PDF bytes. */
    appealLetterPdf: (source: ExportSource, itemId: string, workspace: WorkspaceIdentity, now: string = currentMoment()): Uint8Array =>
      core.bytes('appeal_letter_pdf', letterArgs(source, itemId, workspace, now)),
    /** The appeal letter of a recovery item (by its id) as DOCX bytes. */
    appealLetterDocx: (source: ExportSource, itemId: string, workspace: WorkspaceIdentity, now: string = currentMoment()): Uint8Array =>
      core.bytes('appeal_letter_docx', letterArgs(source, itemId, workspace, now)),
    /** The single-claim extract (PDF bytes) of the claim with this id among the files. */
    exportClaimEobPdf: (source: { remits: readonly EngineHandle[] }, claimId: string, now: string = currentMoment()): Uint8Array =>
      core.bytes('claim_eob_pdf', { remits: source.remits, claimId, now }),
  };
}
