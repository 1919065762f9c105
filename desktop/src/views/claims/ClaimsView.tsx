// Every claim of the analysed remittances, searched and filtered by outcome in
// the engine, shown a page of rows at a time; a row opens its claim.
import { memo, useCallback, useEffect, useMemo, useState } from 'react';
import type { ClaimRow, LineClass } from '../../engine';
import type { ViewProps } from '../../app/view_props';
import { Badge, Button, classNames } from '../../app/ui';
import { Money } from '../shared/cells';
import { FilterSelect, SearchField } from '../shared/controls';
import { dollarsText } from '../shared/format';
import { useRowWindows } from '../shared/row_windows';
import { claimStatusTone, lineClassTone } from '../shared/tones';
import { claimStatusShortName, labelOf, useViewTables, type ViewTables } from '../shared/view_tables';
import { VirtualTable, type Column } from '../shared/VirtualTable';

/** Rows shown at first, and how many more each "Show more" adds. */
export const FIRST_ROWS = 200;
export const MORE_ROWS = 500;

const columns: Column[] = [
  { header: 'PCN', width: '9rem' },
  { header: 'Patient', width: '9rem' },
  { header: 'Payer', width: '10rem' },
  { header: 'Status', width: '9rem' },
  { header: 'Lines', width: '8rem' },
  { header: 'Billed', width: '6.5rem', align: 'right' },
  { header: 'Paid', width: '6.5rem', align: 'right' },
  { header: 'Patient resp.', width: '6.5rem', align: 'right' },
  { header: 'Tie-out', width: '5.5rem' },
  { header: 'Outcome', width: '12rem' },
];

const cell = 'border-b border-line px-2 py-2';

const ClaimTableRow = memo(function ClaimTableRow({ row, tables, rowIndex, open }: { row: ClaimRow; tables: ViewTables; rowIndex: number; open(id: string): void }) {
  return (
    <tr aria-rowindex={rowIndex} className="cursor-pointer hover:bg-subtle" onClick={() => open(row.id)}>
      <td className={cell}>
        <button
          type="button"
          className="max-w-full truncate rounded font-mono text-brand hover:underline focus-visible:outline-2 focus-visible:outline-brand"
          onClick={(event) => {
            event.stopPropagation();
            open(row.id);
          }}
        >
          {row.pcn || '—'}
        </button>
      </td>
      <td className={classNames(cell, 'truncate')}>{row.patient}</td>
      <td className={classNames(cell, 'truncate')} title={row.payer}>
        {row.payer}
      </td>
      <td className={cell}>
        <Badge tone={claimStatusTone(row.status)}>
          {row.status} · {claimStatusShortName(tables.claimStatusShortNames, row.status)}
        </Badge>
      </td>
      <td className={classNames(cell, 'truncate')}>{row.procedures.length ? row.procedures.join(', ') : '—'}</td>
      <td className={classNames(cell, 'text-right')}>
        <Money cents={row.billed} />
      </td>
      <td className={classNames(cell, 'text-right')}>
        <Money cents={row.paid} />
      </td>
      <td className={classNames(cell, 'text-right')}>
        <Money cents={row.patientResp} />
      </td>
      <td className={cell}>{row.balanced ? <span className="text-ok">✓</span> : <Badge tone="warn">off {dollarsText(row.balanceDiff)}</Badge>}</td>
      <td className={cell}>
        <div className="flex flex-wrap gap-1">
          {row.classes.map((cls) => (
            <Badge key={cls} tone={lineClassTone(cls)}>
              {labelOf(tables.lineClassLabels, cls)}
            </Badge>
          ))}
        </div>
      </td>
    </tr>
  );
});

export function ClaimsView(props: ViewProps) {
  const { engine, analysis, red } = props;
  const tables = useViewTables(engine);
  const [search, setSearch] = useState('');
  const [outcome, setOutcome] = useState<LineClass | 'all'>('all');
  const [limit, setLimit] = useState(FIRST_ROWS);

  const outcomeOptions = useMemo(() => [{ value: 'all' as const, label: 'All outcomes' }, ...(tables?.lineClassLabels ?? [])], [tables]);
  const filterKey = JSON.stringify([analysis.handle, outcome, search]);
  const fetch = useCallback(
    (offset: number, count: number) =>
      engine.claimsPage({ analysis: analysis.handle, outcome, search, offset, count }).then((p) => ({ total: p.total, rows: p.rows, extra: null })),
    [engine, analysis.handle, outcome, search],
  );
  const windows = useRowWindows<ClaimRow, null>(JSON.stringify([filterKey, red.epoch]), fetch, FIRST_ROWS);
  // The engine makes its search texts on the first search: made while the first page is read, they are
  // ready before the first key is typed.
  useEffect(() => {
    engine.claimsPage({ analysis: analysis.handle, search: ' ', count: 0 }).catch(() => {});
  }, [engine, analysis.handle, red.epoch]);
  const onRange = useCallback((first: number, last: number) => windows.want(first, last), [windows.want]);
  const total = windows.total;
  const shown = Math.min(total ?? 0, limit);

  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center gap-2">
        <SearchField label="Search claims" placeholder="Search PCN, patient, payer, CPT…" value={search} onChange={setSearch} className="w-72" />
        <FilterSelect<LineClass | 'all'> label="Outcome" value={outcome} options={outcomeOptions} onChange={setOutcome} />
        <p className="ml-auto text-sm text-muted" data-testid="claims-count" aria-live="polite">
          {total === null ? '…' : `${total} claims`}
        </p>
      </div>
      {tables && (
        <VirtualTable
          label="Claims"
          columns={columns}
          count={shown}
          estimate={38}
          resetKey={filterKey}
          onRange={onRange}
          className="h-[calc(100vh-19rem)]"
          renderRow={(index) => {
            const row = windows.row(index);
            if (!row)
              return (
                <tr aria-rowindex={index + 2} aria-busy="true">
                  <td colSpan={columns.length} className={classNames(cell, 'h-[38px] text-muted')}>
                    …
                  </td>
                </tr>
              );
            return <ClaimTableRow row={row} tables={tables} rowIndex={index + 2} open={props.openClaim} />;
          }}
        />
      )}
      {total !== null && total > limit && (
        <Button variant="secondary" className="w-full" onClick={() => setLimit((l) => l + MORE_ROWS)}>
          Show more ({total - limit} remaining)
        </Button>
      )}
    </div>
  );
}
