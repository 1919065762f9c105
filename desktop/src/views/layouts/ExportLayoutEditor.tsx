// The dialog "Custom Export Column Layouts": the active workspace's CSV
// layouts (at most 25), each a target with its columns in output order, which
// the user ticks, renames and reorders, and a CSV exported with the selected
// layout. Every edit replaces the workspace's list at once.
import { useEffect, useState } from 'react';
import * as Dialog from '@radix-ui/react-dialog';
import type { ExportColumnCatalog, ExportTarget } from '../../engine/facade';
import { useReturnFocus } from '../../app/return_focus';
import { saveExportOf } from '../../app/save_export';
import { Badge, Button, classNames } from '../../app/ui';
import type { ExportLayoutEditorProps } from '../../app/view_props';
import { Cell, PlainTable, Row } from '../shared/plain_table';
import {
  addLayout,
  deleteLayout,
  duplicateLayout,
  LAYOUT_NAME_NEEDED,
  layoutDisplayName,
  MAX_LAYOUTS,
  moveColumn,
  selectedLayout,
  updateLayout,
  type Edit,
} from './layout_edits';

const targets: { target: ExportTarget; label: string }[] = [
  { target: 'lines', label: '+ Lines' },
  { target: 'claims', label: '+ Claims' },
  { target: 'queue', label: '+ Queue' },
];

const field = 'h-8 rounded-md border border-line bg-card px-2 text-sm';

const columnHeads = [{ header: 'Use' }, { header: 'Field' }, { header: 'Custom Header' }, { header: 'Order' }];
const moves = [
  { by: -1, label: 'Move up', arrow: '↑' },
  { by: 1, label: 'Move down', arrow: '↓' },
] as const;

/**
 * A React key for each column row: the column's key (with its occurrence, should
 * a restored layout repeat one), so a moved column keeps its row and the focus
 * stays on the button that moved it.
 */
function columnRowKeys(columns: readonly { key: string }[]): string[] {
  const seen = new Map<string, number>();
  return columns.map((c) => {
    const n = (seen.get(c.key) ?? 0) + 1;
    seen.set(c.key, n);
    return `${c.key}#${n}`;
  });
}

export function ExportLayoutEditor({ open, close, layouts, setLayouts, engine, analysis, remits, red }: ExportLayoutEditorProps) {
  // Kept while the dialog is closed (the editor stays mounted with the App).
  const [selectedId, setSelectedId] = useState<string | null>(layouts[0]?.id ?? null);
  const [catalog, setCatalog] = useState<ExportColumnCatalog | null>(null);
  const [error, setError] = useState<string | null>(null);
  const returnFocus = useReturnFocus();
  useEffect(() => {
    if (!open || catalog) return;
    let live = true;
    void engine.exportColumnCatalog().then((c) => live && setCatalog(c));
    return () => {
      live = false;
    };
  }, [open, catalog, engine]);

  const layout = selectedLayout(layouts, selectedId);
  const full = layouts.length >= MAX_LAYOUTS;
  const apply = (edit: Edit | null) => {
    if (!edit) return;
    setLayouts(edit.layouts);
    setSelectedId(edit.selectedId);
  };
  const patch = (change: Parameters<typeof updateLayout>[2]) => setLayouts((list) => updateLayout(list, layout?.id ?? null, change));
  const enabled = layout ? layout.columns.filter((c) => c.enabled).length : 0;
  const rowKeys = layout ? columnRowKeys(layout.columns) : [];
  const unnamed = layout !== undefined && !layout.name.trim();

  const exportCsv = async () => {
    if (!layout || !analysis || !enabled) return;
    setError(null);
    try {
      const text = await engine.exportLayoutCsv(layout, { remits: remits.map((f) => f.handle), analysis: analysis.handle });
      saveExportOf('layoutCsv', { masked: red.enabled, layoutName: layout.name }, text);
    } catch (e) {
      setError(e instanceof Error ? e.message : String(e));
    }
  };

  return (
    <Dialog.Root open={open} onOpenChange={(next) => !next && close()}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content {...returnFocus} className="fixed top-1/2 left-1/2 z-50 flex max-h-[calc(100vh-2rem)] w-[min(64rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 flex-col gap-4 overflow-y-auto rounded-xl border border-line bg-card p-5 shadow-xl">
          <div className="flex items-start gap-2">
            <div>
              <Dialog.Title className="text-lg font-semibold">Custom Export Column Layouts</Dialog.Title>
              <Dialog.Description className="text-sm text-muted">
                Save up to 25 reusable CSV templates ({layouts.length}/25 used). Toggle, reorder, or rename columns for your PM or
                accounting import.
              </Dialog.Description>
            </div>
            <Dialog.Close asChild>
              <Button variant="ghost" size="sm" className="ml-auto" aria-label="Close">
                ✕
              </Button>
            </Dialog.Close>
          </div>
          <div className="grid gap-4 md:grid-cols-[16rem_1fr]">
            <div className="flex flex-col gap-2">
              <h3 className="text-xs font-medium text-muted">Saved templates</h3>
              <ul className="flex flex-col gap-1" aria-label="Saved templates">
                {layouts.map((l, i) => (
                  <li key={`${l.id}-${i}`}>
                    <button
                      type="button"
                      aria-pressed={l === layout}
                      onClick={() => setSelectedId(l.id)}
                      className={classNames(
                        'flex w-full items-center justify-between gap-2 rounded-lg border px-2 py-1.5 text-left text-sm',
                        l === layout ? 'border-brand bg-brand-soft' : 'border-line hover:bg-subtle',
                      )}
                    >
                      <span className={classNames('truncate', !l.name.trim() && 'text-muted italic')}>{layoutDisplayName(l.name)}</span>
                      <Badge>{l.target}</Badge>
                    </button>
                  </li>
                ))}
              </ul>
              <div className="flex flex-wrap gap-1">
                {targets.map(({ target, label }) => (
                  <Button
                    key={target}
                    size="sm"
                    variant="secondary"
                    disabled={full || !catalog}
                    onClick={() => catalog && apply(addLayout(layouts, target, catalog, Date.now()))}
                  >
                    {label}
                  </Button>
                ))}
              </div>
            </div>
            {layout && (
              <div className="flex min-w-0 flex-col gap-3">
                <div className="flex flex-wrap items-start gap-2">
                  <div className="flex min-w-48 flex-1 flex-col gap-1">
                    <input
                      className={classNames(field, 'w-full', unnamed && 'border-bad')}
                      aria-label="Template name"
                      aria-invalid={unnamed || undefined}
                      aria-describedby={unnamed ? 'layout-name-needed' : undefined}
                      value={layout.name}
                      onChange={(event) => {
                        const name = event.currentTarget.value;
                        patch(() => ({ name }));
                      }}
                    />
                    {unnamed && (
                      <p id="layout-name-needed" className="text-xs text-bad">
                        {LAYOUT_NAME_NEEDED}
                      </p>
                    )}
                  </div>
                  <Button size="sm" variant="secondary" disabled={full} onClick={() => apply(duplicateLayout(layouts, layout.id, Date.now()))}>
                    Duplicate
                  </Button>
                  <Button size="sm" variant="danger" disabled={layouts.length < 2} onClick={() => apply(deleteLayout(layouts, layout.id))}>
                    Delete
                  </Button>
                </div>
                <div className="overflow-x-auto">
                  <PlainTable columns={columnHeads}>
                    {layout.columns.map((column, index) => (
                      <Row key={rowKeys[index]}>
                        <Cell>
                          <input
                            type="checkbox"
                            aria-label={`Use ${column.key}`}
                            checked={column.enabled}
                            onChange={(event) => {
                              const on = event.currentTarget.checked;
                              patch((l) => ({ columns: l.columns.map((c, i) => (i === index ? { ...c, enabled: on } : c)) }));
                            }}
                          />
                        </Cell>
                        <Cell className="font-mono text-xs">{column.key}</Cell>
                        <Cell>
                          <input
                            className={`${field} w-full`}
                            aria-label={`Header of ${column.key}`}
                            value={column.header}
                            onChange={(event) => {
                              const header = event.currentTarget.value;
                              patch((l) => ({ columns: l.columns.map((c, i) => (i === index ? { ...c, header } : c)) }));
                            }}
                          />
                        </Cell>
                        <Cell className="whitespace-nowrap">
                          {moves.map(({ by, label, arrow }) => (
                            <Button
                              key={label}
                              size="sm"
                              variant="ghost"
                              className="h-7 px-2"
                              aria-label={label}
                              disabled={by < 0 ? index === 0 : index === layout.columns.length - 1}
                              onClick={() => patch((l) => ({ columns: moveColumn(l.columns, index, by) }))}
                            >
                              {arrow}
                            </Button>
                          ))}
                        </Cell>
                      </Row>
                    ))}
                  </PlainTable>
                </div>
                <div className="flex flex-wrap items-center justify-between gap-2 border-t border-line pt-3">
                  <p className="text-sm text-muted">
                    {enabled} of {layout.columns.length} columns enabled · {red.enabled ? 'PHI redacted' : 'Original identifiers'}
                  </p>
                  <Button size="sm" disabled={!analysis || enabled === 0} onClick={() => void exportCsv()}>
                    Export CSV with “{layoutDisplayName(layout.name)}”
                  </Button>
                </div>
                {error && (
                  <p role="alert" className="text-sm text-bad">
                    The export failed: {error}
                  </p>
                )}
              </div>
            )}
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
