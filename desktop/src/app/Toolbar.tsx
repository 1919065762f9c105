// The workbench toolbar: the demo badge, the client workspace selector and
// "+ Isolate TIN", the counts, the shell's folder controls, adding files, the
// export buttons and "Clear all".
import { useRef, useState } from 'react';
import type { ClaimCopies, PayeeKey } from '../engine/facade';
import { desktopBridge } from './bridge';
import type { Derived } from './derive';
import type { ExportActions } from './exports';
import type { AppState } from './state';
import type { AppModel } from './use_app';
import { Badge, Button } from './ui';
import { WORKSPACE_SELECT_ID } from './Toast';
import { WatchFolderControl } from './WatchFolderControl';

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

/** "<n> ERA files · <p> payments · <c> claims", then what else is loaded and the parse time. */
export function toolbarCounts(counts: {
  remitFiles: number;
  payments: number;
  claims: number;
  submittedClaims: number | null;
  ackFiles: number;
  parseMs: number | null;
}): string {
  let text = `${plural(counts.remitFiles, 'ERA file')} · ${counts.payments} payments · ${counts.claims} claims`;
  if (counts.submittedClaims !== null) text += ` · ${counts.submittedClaims} submitted`;
  if (counts.ackFiles) text += ` · ${counts.ackFiles} 277CA/999 ack ${counts.ackFiles === 1 ? 'file' : 'files'}`;
  if (counts.parseMs !== null) text += ` · ${counts.parseMs} ms`;
  return text;
}

/** "a.837 and b.csv", "a.837, b.csv and c.csv"; past four names, "a, b, c and 9 other files". */
const namesText = (names: readonly string[]) => {
  if (names.length > 4) return `${names.slice(0, 3).join(', ')} and ${names.length - 3} other files`;
  return names.length < 2 ? (names[0] ?? '') : `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}`;
};

/** How many groups of files the note under the toolbar names one by one. */
const COPIES_SHOWN = 3;

/**
 * The sentence for claims that stand in more than one place among the claim
 * files: "12 claims appear in both a.837 and b.csv; each is counted once."
 */
export function claimCopiesText(copies: ClaimCopies): string {
  const one = copies.claims === 1;
  const claims = `${copies.claims} ${one ? 'claim appears' : 'claims appear'}`;
  const where =
    copies.files.length === 1
      ? `more than once in ${copies.files[0]}`
      : `${copies.files.length === 2 ? 'in both ' : 'in '}${namesText(copies.files)}`;
  const changed = [
    ...(copies.replaced ? [`${copies.replaced} replaced by a later claim`] : []),
    ...(copies.voided ? [`${copies.voided} voided`] : []),
  ];
  return `${claims} ${where}; ${one ? 'it is' : 'each is'} counted once${changed.length ? ` (${changed.join(', ')})` : ''}.`;
}

/**
 * The note's lines: the first groups of files one by one, then the claims of
 * the others in one line, so that a year of claim files keeps the note short.
 */
export function claimCopiesLines(list: readonly ClaimCopies[]): string[] {
  const lines = list.slice(0, COPIES_SHOWN).map(claimCopiesText);
  const rest = list.slice(COPIES_SHOWN);
  if (rest.length) {
    const claims = rest.reduce((sum, copies) => sum + copies.claims, 0);
    const one = claims === 1;
    lines.push(
      `${plural(claims, 'more claim')} ${one ? 'appears' : 'appear'} in ${plural(rest.length, 'other group')} of claim files; ` +
        `${one ? 'it is' : 'each is'} counted once.`,
    );
  }
  return lines;
}

/**
 * What the toolbar says in place of its counts while a fresh engine takes the
 * load in again after a trap: the files being read (with how far it got), then
 * their analysis. The counts would read 0 until the analysis is drawn.
 */
export function retakingText(state: Pick<AppState, 'parsing' | 'progress' | 'remits' | 'submissions' | 'acks'>): string {
  if (state.parsing > 0) {
    const progress = state.progress;
    return progress && progress.total > 0
      ? `Taking your files in again… ${progress.done} of ${plural(progress.total, 'file')}`
      : 'Taking your files in again…';
  }
  const files = state.remits.length + state.submissions.length + state.acks.length;
  return `Analysing the ${plural(files, 'file')} taken in again…`;
}

/**
 * What the toolbar says in place of its counts while the first analysis of the
 * loaded files is being made: the counts come from the analysis and would read
 * 0 until it is drawn.
 */
export function analysingText(state: Pick<AppState, 'remits' | 'submissions' | 'acks'>): string {
  return `Analysing ${plural(state.remits.length + state.submissions.length + state.acks.length, 'file')}…`;
}

/** The counts' figures that come from the load rather than from the analysis. */
export interface LoadFigures {
  parseMs: number | null;
  ackFiles: number;
}

export const NO_LOAD_FIGURES: LoadFigures = { parseMs: null, ackFiles: 0 };

/**
 * The load's figures shown beside the totals drawn: those of the files the
 * analysis drawn was made from. While files are read or parsed, or their
 * analysis is pending, the figures shown stay with the totals shown (a new
 * batch's parse time comes with its totals, after a trap the time of the load
 * taken in again); while no values are drawn (none yet, or the engine that
 * made them went) there are none.
 */
export function drawnLoadFigures(
  shown: LoadFigures,
  state: Pick<AppState, 'parseMs' | 'acks' | 'parsing' | 'reading'>,
  derived: Pick<Derived, 'keys'> & { pending: boolean },
): LoadFigures {
  if (derived.keys.analysis === '') return NO_LOAD_FIGURES;
  if (state.parsing > 0 || state.reading !== null || derived.pending) return shown;
  if (shown.parseMs === state.parseMs && shown.ackFiles === state.acks.length) return shown;
  return { parseMs: state.parseMs, ackFiles: state.acks.length };
}

export interface ToolbarProps {
  model: AppModel;
  token(tin: string): string;
  unassigned: PayeeKey[];
  exports: ExportActions;
  chooseFiles(): void;
  layoutEditor: boolean;
}

export function Toolbar({ model, token, unassigned, exports, chooseFiles, layoutEditor }: ToolbarProps) {
  const { state, derived, ops } = model;
  const analysis = derived.analysis;
  const [exportError, setExportError] = useState('');
  const figures = useRef(NO_LOAD_FIGURES);
  figures.current = drawnLoadFigures(figures.current, state, derived);
  const run = (action: () => Promise<void>) => () => {
    setExportError('');
    action().catch((error: unknown) => setExportError(`Export failed: ${error instanceof Error ? error.message : String(error)}`));
  };
  const first = unassigned[0];
  return (
    <div className="flex flex-col gap-1">
      <div className="flex flex-wrap items-center gap-2">
        {state.demo && <Badge tone="brand">Demo data (synthetic)</Badge>}
        <select
          id={WORKSPACE_SELECT_ID}
          aria-label="Client workspace"
          value={model.workspace.id}
          onChange={(event) => ops.selectWorkspace(event.target.value)}
          className="h-8 rounded-lg border border-line bg-card px-2 text-sm"
        >
          {state.workspaces.map((w) => (
            <option key={w.id} value={w.id}>
              {w.name}
              {w.tin ? ` (TIN ${token(w.tin)})` : ''}
            </option>
          ))}
        </select>
        {first && (
          <Button variant="secondary" size="sm" onClick={() => ops.addWorkspace(first.name, first.key)}>
            + Isolate TIN {token(first.key)}
          </Button>
        )}
        <span className="text-sm text-muted" data-testid="toolbar-counts">
          {state.recovering
            ? retakingText(state)
            : !analysis && derived.pending && !derived.error
              ? analysingText(state)
              : toolbarCounts({
                remitFiles: derived.remits.length,
                payments: analysis?.summary.payments ?? 0,
                claims: analysis?.summary.claims ?? 0,
                // Each claim once, however many claim files hold it.
                submittedClaims: derived.submissions.length ? (analysis?.submittedClaims ?? derived.submittedClaims) : null,
                ackFiles: figures.current.ackFiles,
                parseMs: figures.current.parseMs,
              })}
        </span>
        <span className="ml-auto flex flex-wrap items-center gap-2">
          {desktopBridge.watch && <WatchFolderControl watch={desktopBridge.watch} compact />}
          {desktopBridge.importFolder && (
            <Button variant="ghost" size="sm" onClick={() => void desktopBridge.importFolder?.().catch(() => {})}>
              + Import folder
            </Button>
          )}
          <Button variant="secondary" size="sm" onClick={chooseFiles} data-focus-home="workbench">
            + Add files
          </Button>
          <Button size="sm" disabled={!analysis} onClick={run(exports.xlsx)}>
            Excel (6 tabs)
          </Button>
          <Button variant="secondary" size="sm" disabled={!analysis} onClick={run(exports.linesCsv)}>
            CSV
          </Button>
          <Button variant="secondary" size="sm" disabled={!analysis || !layoutEditor} onClick={() => ops.setLayoutEditorOpen(true)}>
            Custom CSV Layouts
          </Button>
          <Button variant="secondary" size="sm" disabled={!analysis} onClick={run(exports.monthlyPdf)}>
            Client Monthly PDF
          </Button>
          <Button variant="secondary" size="sm" disabled={!analysis} onClick={run(exports.ics)}>
            Deadlines .ics
          </Button>
          <Button variant="secondary" size="sm" disabled={!derived.remits.length} onClick={run(exports.rawX12)}>
            Raw X12{derived.redactor.enabled ? ' (redacted)' : ''}
          </Button>
          <Button variant="ghost" size="sm" onClick={ops.clearAll}>
            Clear all
          </Button>
        </span>
      </div>
      {!state.recovering && analysis && analysis.claimCopies.length > 0 && (
        <div role="note" aria-label="Claims in more than one file" className="text-sm text-muted">
          {claimCopiesLines(analysis.claimCopies).map((line) => (
            <p key={line}>{line}</p>
          ))}
        </div>
      )}
      {exportError && <p className="text-sm text-bad">{exportError}</p>}
    </div>
  );
}
