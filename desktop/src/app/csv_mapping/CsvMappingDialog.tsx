// The dialog "Map PM CSV columns": the first queued practice-management CSV
// file, its proposed column mapping, the saved templates, and a preview. Each
// queued file starts afresh from its own proposed mapping when its turn comes.
// Only Escape or "Skip file" let the file go (a stray click beside the dialog
// does nothing), and each lets go of the file shown, never the next one.
import * as Dialog from '@radix-ui/react-dialog';
import { useEffect, useRef, useState } from 'react';
import type { CsvColumnMapping, CsvTemplate, LeftOutRows } from '../../engine/facade';
import { Badge, Button } from '../ui';
import { JsonFileButton } from '../settings/JsonFileButton';
import { exportTemplatesFile } from '../settings/TemplatesCard';
import { vaultTexts } from '../vault/messages';
import { alerted, type StatusMessage } from '../vault/session';
import { StatusLine } from '../settings/StatusLine';
import { columnOptions, confirmLabel, fileLine, headerWarning, unmappedRequired, type PendingCsvMapping } from './mapping_rows';
import type { CsvCatalog, CsvTemplateTools } from './template_tools';
import { focusHome, useReturnFocus } from '../return_focus';

export interface CsvMappingDialogProps {
  /** The first pending CSV file; the dialog is open while there is one. */
  pending: PendingCsvMapping | undefined;
  templates: readonly CsvTemplate[];
  catalog: CsvCatalog;
  tools: CsvTemplateTools;
  /** Saves a template (replacing one of the same id, appended at the end). */
  onSaveTemplate: (template: CsvTemplate) => void;
  onDeleteTemplate: (id: string) => void;
  /** Merges imported templates into the saved ones by id. */
  onImportTemplates: (templates: CsvTemplate[]) => void;
  /** Drops this pending file (the one shown), unmapped. */
  onSkip: (entry: PendingCsvMapping) => void;
  /** Turns the first pending file into a submission file with this mapping. */
  onConfirm: (mapping: CsvColumnMapping) => void;
  saveExport: (fileName: string, data: string, mimeType: string) => void;
}

const entryKeys = new WeakMap<PendingCsvMapping, number>();
let nextEntryKey = 0;
function entryKey(entry: PendingCsvMapping): number {
  let key = entryKeys.get(entry);
  if (key === undefined) entryKeys.set(entry, (key = ++nextEntryKey));
  return key;
}

export function CsvMappingDialog(props: CsvMappingDialogProps) {
  // Opened by a drop or by chosen files, not by a control of its own: the focus
  // goes back to what had it before, else (the landing page's button is gone
  // once the files are read) to the control for adding files.
  const returnFocus = useReturnFocus(focusHome);
  const { pending, onSkip } = props;
  return (
    <Dialog.Root open={pending !== undefined} onOpenChange={(open) => !open && pending && onSkip(pending)}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-40 bg-black/40" />
        <Dialog.Content
          {...returnFocus}
          // A click or focus outside the dialog keeps the file; Escape held down lets go of one file only.
          onInteractOutside={(event) => event.preventDefault()}
          onEscapeKeyDown={(event) => event.repeat && event.preventDefault()}
          className="fixed left-1/2 top-1/2 z-50 max-h-[calc(100vh-2rem)] w-[min(56rem,calc(100vw-2rem))] -translate-x-1/2 -translate-y-1/2 space-y-4 overflow-y-auto rounded-xl border border-line bg-card p-5 shadow-xl">
          {pending && <MappingForm key={entryKey(pending)} {...props} entry={pending} />}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}

function MappingForm({
  entry,
  templates,
  catalog,
  tools,
  onSaveTemplate,
  onDeleteTemplate,
  onImportTemplates,
  onSkip,
  onConfirm,
  saveExport,
}: CsvMappingDialogProps & { entry: PendingCsvMapping }) {
  const header = entry.rows[0] ?? [];
  const autoDetect = catalog.pmSystems[0] ?? 'Auto-detect';
  const [mapping, setMapping] = useState<CsvColumnMapping>(entry.mapping);
  const [pmSystem, setPmSystem] = useState(autoDetect);
  const [selectedId, setSelectedId] = useState<string | null>(entry.matchedTemplateId ?? null);
  const [name, setName] = useState('');
  const [message, setMessage] = useState<StatusMessage | null>(null);
  // Each change of the mapping takes a ticket; an engine answer that arrives
  // after a later change is dropped.
  const ticket = useRef(0);
  // The rows left out by design under the mapping (by the row type and code
  // columns), counted by the engine as the conversion would leave them out.
  const [leftOut, setLeftOut] = useState<LeftOutRows | null>(null);
  const countedBy = `${mapping.rowType ?? ''}|${mapping.cpt ?? ''}`;
  useEffect(() => {
    let live = true;
    tools
      .csvRowsLeftOut(entry.rows, mapping, entry.lines)
      .then((rows) => live && setLeftOut(rows))
      .catch(() => live && setLeftOut(null));
    return () => {
      live = false;
    };
    // Counted again only when the columns it reads change.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [countedBy]);

  const changeMapping = async (next: Promise<CsvColumnMapping> | CsvColumnMapping): Promise<boolean> => {
    const mine = ++ticket.current;
    const value = await next;
    if (mine !== ticket.current) return false;
    setMapping(value);
    return true;
  };
  const done = (text: string) => setMessage({ ok: true, text });
  const failed = (error: unknown) => setMessage(alerted(error));

  const matched = templates.find((t) => t.id === entry.matchedTemplateId);
  const selected = templates.find((t) => t.id === selectedId);
  const missing = unmappedRequired(catalog.csvFields, mapping);
  const options = columnOptions(header);
  const noHeader = headerWarning(entry);

  const choosePmSystem = (system: string) => {
    setPmSystem(system);
    setSelectedId(null);
    changeMapping(tools.autoMapColumns(header, system)).catch(failed);
  };

  const applyTemplate = async (template: CsvTemplate) => {
    if (!(await changeMapping(tools.applyCsvTemplate(header, template)))) return;
    setSelectedId(template.id);
    setPmSystem(catalog.pmSystems.includes(template.pmSystem) ? template.pmSystem : autoDetect);
    done(`Applied template “${template.name}”.`);
  };

  const importFile = async (text: string) => {
    const imported = await tools.importCsvTemplates(text);
    if (!imported.length) {
      failed(new Error(vaultTexts.noTemplates));
      return;
    }
    onImportTemplates(imported);
    const best = await tools.bestCsvTemplate(header, imported);
    if (best && (await changeMapping(tools.applyCsvTemplate(header, best)))) {
      setSelectedId(best.id);
      done(`Imported ${imported.length} template(s) and applied “${best.name}”.`);
    } else {
      done(`Imported ${imported.length} template(s).`);
    }
  };

  const saveTemplate = async () => {
    const template = await tools.makeCsvTemplate(name.trim(), pmSystem, header, mapping);
    onSaveTemplate(template);
    setSelectedId(template.id);
    setName('');
    done(`Saved template “${template.name}” (column headers only — zero PHI).`);
  };

  const setField = (key: string, column: string) => {
    setSelectedId(null);
    const next: CsvColumnMapping = { ...mapping };
    if (column === '') delete next[key as keyof CsvColumnMapping];
    else next[key as keyof CsvColumnMapping] = Number(column);
    void changeMapping(next);
  };

  return (
    <>
      <div className="flex flex-wrap items-center gap-2">
        <Dialog.Title className="text-lg font-semibold">Map PM CSV columns</Dialog.Title>
        {matched && <Badge tone="ok">Auto-matched template: {matched.name}</Badge>}
      </div>
      <Dialog.Description className="text-sm text-muted">{fileLine(entry, leftOut)}</Dialog.Description>

      <div className="flex flex-wrap items-center gap-2 text-sm">
        <label className="inline-flex items-center gap-2">
          PM system
          <select
            className="h-9 rounded-lg border border-line bg-card px-2"
            value={pmSystem}
            onChange={(event) => choosePmSystem(event.currentTarget.value)}
          >
            {catalog.pmSystems.map((system) => (
              <option key={system} value={system}>
                {system}
              </option>
            ))}
          </select>
        </label>
        <span className="text-muted">Columns are auto-detected for your PM; adjust anything that looks wrong.</span>
      </div>

      <section className="space-y-2 rounded-lg border border-line p-3" aria-label="Custom PM CSV mapping templates">
        <h3 className="text-sm font-medium">Custom PM CSV mapping templates</h3>
        <div className="flex flex-wrap items-center gap-2">
          <JsonFileButton onText={(text) => importFile(text).catch(failed)} onError={failed}>
            Import JSON
          </JsonFileButton>
          <Button
            size="sm"
            variant="secondary"
            disabled={!templates.length}
            onClick={() => exportTemplatesFile(tools, templates, saveExport).catch(failed)}
          >
            Export JSON
          </Button>
          {templates.length > 0 && (
            <select
              aria-label="Saved CSV template"
              className="h-9 rounded-lg border border-line bg-card px-2 text-sm"
              value={selected ? selected.id : ''}
              onChange={(event) => {
                const template = templates.find((t) => t.id === event.currentTarget.value);
                if (template) applyTemplate(template).catch(failed);
                else setSelectedId(null);
              }}
            >
              <option value="">— Apply a saved template ({templates.length}) —</option>
              {templates.map((t) => (
                <option key={t.id} value={t.id}>
                  {t.name} ({t.pmSystem})
                </option>
              ))}
            </select>
          )}
          {selected && (
            <Button
              size="sm"
              variant="ghost"
              onClick={() => {
                onDeleteTemplate(selected.id);
                setSelectedId(null);
                done('Template deleted.');
              }}
            >
              Delete
            </Button>
          )}
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <input
            type="text"
            aria-label="Template name"
            placeholder="Save current mapping as (e.g. Clinic A — Kareo)"
            className="h-9 min-w-0 flex-1 rounded-lg border border-line bg-card px-2 text-sm"
            value={name}
            onChange={(event) => setName(event.currentTarget.value)}
          />
          <Button
            size="sm"
            variant="secondary"
            disabled={name.trim() === '' || missing.length > 0}
            onClick={() => saveTemplate().catch(failed)}
          >
            Save template
          </Button>
        </div>
        <StatusLine message={message} />
      </section>

      {noHeader && (
        <p role="alert" className="rounded-lg border border-warn bg-warn-soft px-3 py-2 text-sm text-warn">
          {noHeader}
        </p>
      )}

      <div className="grid gap-2 sm:grid-cols-2">
        {catalog.csvFields.map((field) => (
          <label key={field.key} className="flex items-center justify-between gap-2 text-sm">
            <span>
              {field.label}
              {field.required && <span className="text-bad"> *</span>}
            </span>
            <select
              aria-label={field.label}
              className="h-9 w-48 rounded-lg border border-line bg-card px-2"
              value={mapping[field.key] === undefined ? '' : String(mapping[field.key])}
              onChange={(event) => setField(field.key, event.currentTarget.value)}
            >
              <option value="">— not in file —</option>
              {options.map((text, i) => (
                <option key={i} value={String(i)}>
                  {text}
                </option>
              ))}
            </select>
          </label>
        ))}
      </div>

      <div className="overflow-x-auto rounded-lg border border-line">
        <table className="w-full text-xs" aria-label="Preview">
          <thead className="bg-subtle">
            <tr>
              {header.map((text, i) => (
                <th key={i} className="px-2 py-1 text-left font-medium">
                  {text}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {entry.rows.slice(1, 4).map((row, r) => (
              <tr key={r} className="border-t border-line">
                {header.map((_, i) => (
                  <td key={i} className="px-2 py-1">
                    {row[i] ?? ''}
                  </td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      </div>

      <div className="flex justify-end gap-2">
        <Button variant="secondary" onClick={() => onSkip(entry)}>
          Skip file
        </Button>
        <Button disabled={missing.length > 0} onClick={() => onConfirm(mapping)}>
          {confirmLabel(missing)}
        </Button>
      </div>
    </>
  );
}
