// The ranked recovery queue: filters, systemic clusters, totals, and the items
// in the analysis's order, each to be explained, worked and appealed. The
// engine filters and totals; the page shows the rows on screen.
import { useCallback, useEffect, useMemo, useState } from 'react';
import type { QueueRow, RecoveryItemType, ValueLabel } from '../../engine/facade';
import type { ViewProps } from '../../app/view_props';
import { workStatusLabels, type WorkStatus } from '../../app/workspaces';
import { Button } from '../../app/ui';
import { FilterSelect, SearchField } from '../shared/controls';
import { Money } from '../shared/cells';
import { countOf } from '../shared/format';
import { useRowWindows } from '../shared/row_windows';
import { useViewTables } from '../shared/view_tables';
import { downloadAppeal, downloadEob, type DocumentSource } from './queue_downloads';
import type { ItemActions } from './QueueItemDetail';
import { QueueTable } from './QueueTable';
import { withAmount, withNote, withStatus } from './work_item_edits';

type StatusFilter = WorkStatus | 'open' | 'all';

const MAX_CLUSTERS = 5;
const statusOptions: ValueLabel<StatusFilter>[] = [
  { value: 'open', label: 'Open items' },
  { value: 'all', label: 'All statuses' },
  ...workStatusLabels,
];

const report = (what: string) => (error: unknown) => console.error(`${what} failed`, error);

export function RecoveryQueueView(props: ViewProps) {
  const { engine, analysis, red, work } = props;
  const tables = useViewTables(engine);
  const [type, setType] = useState<RecoveryItemType | 'all'>('all');
  const [payer, setPayer] = useState<string>('all');
  const [status, setStatus] = useState<StatusFilter>('open');
  const [search, setSearch] = useState(props.queueQuery);
  const [expandedId, setExpandedId] = useState<string | null>(null);
  // The payers of the analysis they were read from.
  const [payers, setPayers] = useState<{ analysis: number; list: string[] } | null>(null);

  // A search handed over while the queue is open replaces the one typed.
  useEffect(() => {
    if (props.queueQuery) setSearch(props.queueQuery);
  }, [props.queueQuery]);

  useEffect(() => {
    let live = true;
    engine
      .queuePayers(analysis.handle)
      .then((list) => live && setPayers({ analysis: analysis.handle, list }))
      .catch(report('reading the payers'));
    return () => {
      live = false;
    };
  }, [engine, analysis.handle]);

  // A payer chosen before the analysis changed (another workspace, other files) that the new analysis
  // lacks gives way to all payers; until the new payers are read, only the query waits on them.
  const payerList = payers?.analysis === analysis.handle ? payers.list : null;
  const payerLost = payer !== 'all' && payerList !== null && !payerList.includes(payer);
  useEffect(() => {
    if (payerLost) setPayer('all');
  }, [payerLost]);
  const shownPayer = payerLost ? 'all' : payer;

  const filterKey = JSON.stringify([analysis.handle, type, shownPayer, status, search]);
  const queryKey = JSON.stringify([filterKey, work.version, red.epoch]);
  const fetch = useCallback(
    async (offset: number, count: number) => {
      let chosen: string | null = shownPayer === 'all' ? null : shownPayer;
      if (chosen !== null && payerList === null && !(await engine.queuePayers(analysis.handle)).includes(chosen)) chosen = null;
      const w = await engine.queueWindow({ analysis: analysis.handle, type, payer: chosen, status, search, offset, count });
      return { total: w.total, rows: w.rows, extra: w.recoverable };
    },
    [engine, analysis.handle, type, shownPayer, payerList, status, search],
  );
  const windows = useRowWindows<QueueRow, number>(queryKey, fetch);
  // The engine makes its search texts on the first search; asking once the first rows are on their way
  // has them ready before the first key is typed.
  useEffect(() => {
    engine.queueWindow({ analysis: analysis.handle, status: 'all', search: ' ', count: 0 }).catch(() => {});
  }, [engine, analysis.handle, red.epoch]);

  const { setWorkItems } = props;
  const source: DocumentSource = useMemo(
    () => ({
      engine,
      remits: props.remits.map((f) => f.handle),
      analysis: analysis.handle,
      masked: red.enabled,
      workspace: { name: props.workspace.name, tin: props.workspace.tin },
    }),
    [engine, props.remits, analysis.handle, red.enabled, props.workspace.name, props.workspace.tin],
  );
  const actions: ItemActions = useMemo(
    () => ({
      async setAmount(row, field, text) {
        const trimmed = text.trim();
        if (!trimmed) {
          setWorkItems((items) => withAmount(items, row.key, field, null));
          return true;
        }
        let cents: number;
        try {
          cents = await engine.parseMoney(trimmed);
        } catch (error) {
          // A text the engine cannot read as an amount changes nothing, and the field says so.
          return !(error instanceof Error && error.name === 'MoneyError');
        }
        setWorkItems((items) => withAmount(items, row.key, field, cents));
        return true;
      },
      setNote: (row, note) => setWorkItems((items) => withNote(items, row.key, note)),
      openClaim: props.openClaim,
      downloadEob: (row) => void downloadEob(source, row).catch(report('the extract')),
      downloadAppeal: (row, format) => void downloadAppeal(source, row, format).catch(report('the appeal letter')),
    }),
    [engine, setWorkItems, props.openClaim, source],
  );
  const setRowStatus = useCallback(
    (row: QueueRow, next: WorkStatus) => setWorkItems((items) => withStatus(items, row.key, next)),
    [setWorkItems],
  );
  const toggle = useCallback((id: string) => setExpandedId((current) => (current === id ? null : id)), []);

  const typeOptions = useMemo(() => [{ value: 'all' as const, label: 'All types' }, ...(tables?.itemTypeLabels ?? [])], [tables]);
  // While the payers are read, the list holds the chosen one, so the filter never shows blank.
  const payerOptions = useMemo(
    () => [{ value: 'all', label: 'All payers' }, ...(payerList ?? (payer === 'all' ? [] : [payer])).map((p) => ({ value: p, label: p }))],
    [payerList, payer],
  );
  const totals = work.summary?.totals;
  const clusters = analysis.systemicPatterns.slice(0, MAX_CLUSTERS);

  return (
    <div className="flex flex-col gap-3">
      {clusters.length > 0 && (
        <div className="flex flex-wrap items-center gap-2 text-sm">
          <span className="font-medium">Systemic clusters:</span>
          {clusters.map((p) => (
            <button
              key={p.id}
              type="button"
              title={p.hint}
              className="inline-flex items-center gap-1 rounded-full border border-line bg-card px-3 py-1 text-xs hover:bg-subtle focus-visible:outline-2 focus-visible:outline-brand"
              onClick={() => setSearch(p.filterQuery)}
            >
              <span className="font-semibold text-warn">{p.code}</span> · {p.payer} ({p.count})
            </button>
          ))}
          {search !== '' && (
            <Button size="sm" variant="ghost" onClick={() => setSearch('')}>
              Clear filter
            </Button>
          )}
        </div>
      )}
      <div className="flex flex-wrap items-center gap-2">
        <FilterSelect<RecoveryItemType | 'all'> label="Type" value={type} options={typeOptions} onChange={setType} />
        <FilterSelect label="Payer" value={shownPayer} options={payerOptions} onChange={setPayer} className="max-w-64" />
        <FilterSelect<StatusFilter> label="Status" value={status} options={statusOptions} onChange={setStatus} />
        <SearchField label="Search the queue" placeholder="Search PCN, CPT, code…" value={search} onChange={setSearch} className="w-64" />
        <p className="ml-auto text-sm" data-testid="queue-totals" aria-live="polite">
          {windows.total === null ? (
            '…'
          ) : (
            <>
              {countOf(windows.total, 'item')} · Suspected (est.) <Money cents={windows.extra} /> · Confirmed variance{' '}
              <Money cents={totals?.confirmedCents ?? null} /> · Actually recovered{' '}
              <Money cents={totals?.recoveredCents ?? null} className="text-ok" />
            </>
          )}
        </p>
      </div>
      {tables && (
        <QueueTable
          windows={windows}
          tables={tables}
          filterKey={filterKey}
          expandedId={expandedId}
          toggle={toggle}
          setStatus={setRowStatus}
          actions={actions}
        />
      )}
      <p className="text-xs text-muted">
        Recoverable amounts are estimates from your contract fee schedule, CY 2026 Medicare MPFS, or historical remittance baselines; confirm
        against the contract before appealing. Score = recoverable × appealability × urgency (×2 when ≤14 days left, ×1.5 when ≤30).
        Past-timely-filing items are excluded from active recoverable totals.
      </p>
    </div>
  );
}
