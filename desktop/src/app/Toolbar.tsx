// The workbench toolbar: the demo badge, the client workspace selector and
// "+ Isolate TIN", the counts, the shell's folder controls, adding files, the
// export buttons and "Clear all".
import { useState } from 'react';
import type { PayeeKey } from '../engine/facade';
import { desktopBridge } from './bridge';
import type { ExportActions } from './exports';
import type { AppModel } from './use_app';
import { Badge, Button } from './ui';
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
          {toolbarCounts({
            remitFiles: derived.remits.length,
            payments: analysis?.summary.payments ?? 0,
            claims: analysis?.summary.claims ?? 0,
            submittedClaims: derived.submissions.length ? derived.submittedClaims : null,
            ackFiles: state.acks.length,
            parseMs: state.parseMs,
          })}
        </span>
        <span className="ml-auto flex flex-wrap items-center gap-2">
          {desktopBridge.watch && <WatchFolderControl watch={desktopBridge.watch} compact />}
          {desktopBridge.importFolder && (
            <Button variant="ghost" size="sm" onClick={() => void desktopBridge.importFolder?.().catch(() => {})}>
              + Import folder
            </Button>
          )}
          <Button variant="secondary" size="sm" onClick={chooseFiles}>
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
      {exportError && <p className="text-sm text-bad">{exportError}</p>}
    </div>
  );
}
