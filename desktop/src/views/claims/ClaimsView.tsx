// Every claim of the analysed remittances, searched and filtered by outcome in
// the engine, shown a page of rows at a time; a row opens its claim.
import { memo, useCallback, useEffect, useMemo, useState } from 'react';
import type { ClaimRow, LineClass } from '../../engine/facade';
import type { ViewProps } from '../../app/view_props';
import { Badge, Button, classNames } from '../../app/ui';
import { Money } from '../shared/cells';
import { FilterSelect, SearchField } from '../shared/controls';
import { countOf, dollarsText } from '../shared/format';
import { useRowWindows } from '../shared/row_windows';
import { claimStatusTone, lineClassTone } from '../shared/tones';
import { claimStatusShortName, labelOf, useViewTables, type ViewTables } from '../shared/view_tables';
import { VirtualTable, type Column } from '../shared/VirtualTable';
import { useWideWindow } from '../shared/wide_window';

/** Rows shown at first, and how many more each "Show more" adds. */
export const FIRST_ROWS = 200;
export const MORE_ROWS = 500;

// The least widths (rem) fit the box of the window's smallest width, 960 pixels, with
// the small text; a wider box gives each column its share of the rest. Names wrap to
// a second line rather than being cut.
const columns: Column[] = [
  { header: 'PCN', width: 5.5 },
  { header: 'Patient', width: 6.5 },
  { header: 'Payer', width: 8.75 },
  { header: 'Status', width: 5.25 },
  { header: 'Lines', width: 4.75 },
  { header: 'Billed', width: 5, align: 'right' },
  { header: 'Paid', width: 5, align: 'right' },
  { header: 'Patient resp.', width: 5, align: 'right' },
  { header: 'Tie-out', width: 4 },
  { header: 'Outcome', width: 6.75 },
];

// A row of one line of the normal text in a wide window, of two of the small text in a narrower one.
const rowHeight = (wide: boolean) => (wide ? 38 : 48);

const cell = 'border-b border-line px-1 py-1.5 align-top 2xl:px-2 2xl:py-2';
// Badges whose text may wrap inside a narrow column.
const wrapping = '[&_span]:whitespace-normal [&_span]:px-1 2xl:[&_span]:px-2';

const ClaimTableRow = memo(function ClaimTableRow({ row, tables, rowIndex, open }: { row: ClaimRow; tables: ViewTables; rowIndex: number; open(id: string): void }) {
  return (
    <tr aria-rowindex={rowIndex} className="cursor-pointer hover:bg-subtle" onClick={() => open(row.id)}>
      <td className={cell}>
        <button
          type="button"
          title={row.pcn}
          className="max-w-full truncate rounded font-mono text-brand hover:underline focus-visible:outline-2 focus-visible:outline-brand"
          onClick={(event) => {
            event.stopPropagation();
            open(row.id);
          }}
        >
          {row.pcn || '—'}
        </button>
      </td>
      <td className={cell}>
        <div className="line-clamp-2 break-words" title={row.patient}>
          {row.patient}
        </div>
      </td>
      <td className={cell}>
        <div className="line-clamp-3 break-words 2xl:line-clamp-2" title={row.payer}>
          {row.payer}
        </div>
      </td>
      <td className={classNames(cell, wrapping)}>
        <Badge tone={claimStatusTone(row.status)}>
          {row.status} · {claimStatusShortName(tables.claimStatusShortNames, row.status)}
        </Badge>
      </td>
      <td className={cell}>
        <div className="line-clamp-2 break-words" title={row.procedures.join(', ')}>
          {row.procedures.length ? row.procedures.join(', ') : '—'}
        </div>
      </td>
      <td className={classNames(cell, 'text-right')}>
        <Money cents={row.billed} />
      </td>
      <td className={classNames(cell, 'text-right')}>
        <Money cents={row.paid} />
      </td>
      <td className={classNames(cell, 'text-right')}>
        <Money cents={row.patientResp} />
      </td>
      <td className={classNames(cell, wrapping)}>
        {row.balanced ? <span className="text-ok">✓</span> : <Badge tone="warn">off {dollarsText(row.balanceDiff)}</Badge>}
      </td>
      <td className={classNames(cell, wrapping)}>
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
  const wide = useWideWindow();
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
          {total === null ? '…' : countOf(total, 'claim')}
        </p>
      </div>
      {tables && (
        <VirtualTable
          label="Claims"
          columns={columns}
          count={shown}
          estimate={rowHeight(wide)}
          resetKey={filterKey}
          onRange={onRange}
          className="h-[calc(100vh-19rem)]"
          renderRow={(index) => {
            const row = windows.row(index);
            if (!row)
              return (
                <tr aria-rowindex={index + 2} aria-busy="true">
                  <td colSpan={columns.length} className={classNames(cell, 'h-12 text-muted 2xl:h-[38px]')}>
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
