// The recovery queue's rows: one per item passing the filters, fetched from the
// engine a block at a time as the list scrolls; a click expands an item.
import { memo, useCallback, useEffect, useState, type MouseEvent } from 'react';
import type { QueueRow } from '../../engine';
import type { WorkStatus } from '../../app/workspaces';
import { workStatusLabels } from '../../app/workspaces';
import { Badge, classNames } from '../../app/ui';
import { DaysLeftBadge, ItemTypeBadge, Money } from '../shared/cells';
import type { RowWindows } from '../shared/row_windows';
import { labelOf, type ViewTables } from '../shared/view_tables';
import { VirtualTable, type Column } from '../shared/VirtualTable';
import { QueueItemDetail, type ItemActions } from './QueueItemDetail';

const columns: Column[] = [
  { header: '#', width: '3.5rem' },
  { header: 'Type', width: '8.5rem' },
  { header: 'Payer', width: '8rem' },
  { header: 'PCN / Patient', width: '8.5rem' },
  { header: 'Procedure · DOS', width: '6.5rem' },
  { header: 'Billed', width: '6rem', align: 'right' },
  { header: 'Paid', width: '6rem', align: 'right' },
  { header: 'Recoverable', width: '7.5rem', align: 'right' },
  { header: 'Deadline', width: '8.5rem' },
  { header: 'Codes', width: '10.5rem' },
  { header: 'Status', width: '8rem' },
];

const MAX_CODES = 4;
// Every row is this tall (each cell holds at most two lines): a row measured at its estimate costs
// the list no new layout, which matters with 140,000 rows.
const ROW_HEIGHT = 64;

export interface QueueTableProps {
  windows: RowWindows<QueueRow, unknown>;
  tables: ViewTables;
  filterKey: string;
  expandedId: string | null;
  toggle(id: string): void;
  setStatus(row: QueueRow, status: WorkStatus): void;
  actions: ItemActions;
}

const cell = 'border-b border-line px-2 py-2 align-top';

function Recoverable({ row }: { row: QueueRow }) {
  if (row.expired)
    return (
      <>
        <Money cents={0} className="text-muted" />
        <div className="text-xs whitespace-nowrap text-muted">Needs 277CA proof</div>
      </>
    );
  return (
    <>
      <Money cents={row.recoverable} />
      {row.appealability < 1 && <div className="text-xs whitespace-nowrap text-muted">×{row.appealability} confidence</div>}
    </>
  );
}

// Drawn again only when its own row changes, so scrolling draws only the rows that come into view.
const ItemRow = memo(function ItemRow({ row, tables, expanded, rowIndex, toggle, setStatus }: { row: QueueRow; tables: ViewTables; expanded: boolean; rowIndex: number; toggle(id: string): void; setStatus(row: QueueRow, status: WorkStatus): void }) {
  const stop = (event: MouseEvent) => event.stopPropagation();
  // The status just chosen shows until the engine's answer brings the row again.
  const [chosen, setChosen] = useState<WorkStatus | null>(null);
  useEffect(() => setChosen(null), [row]);
  return (
    <tr
      aria-rowindex={rowIndex}
      className={classNames('h-16 cursor-pointer hover:bg-subtle', row.expired && 'opacity-60', expanded && 'bg-subtle')}
      onClick={() => toggle(row.id)}
    >
      <td className={cell}>
        <button
          type="button"
          aria-expanded={expanded}
          aria-label={`Item ${row.position}`}
          className="rounded px-1 tabular-nums text-muted hover:text-fg focus-visible:outline-2 focus-visible:outline-brand"
          onClick={(event) => {
            stop(event);
            toggle(row.id);
          }}
        >
          {row.position}
        </button>
      </td>
      <td className={classNames(cell, '[&>span]:whitespace-normal')}>
        <ItemTypeBadge type={row.type} label={labelOf(tables.itemTypeLabels, row.type)} />
      </td>
      <td className={cell}>
        <div className="truncate" title={row.payer}>
          {row.payer}
        </div>
      </td>
      <td className={cell}>
        <div className="truncate font-mono">{row.pcn || '—'}</div>
        <div className="truncate text-xs text-muted">{row.patient}</div>
      </td>
      <td className={cell}>
        <div className="truncate">{row.procedure}</div>
        <div className="text-xs text-muted">{row.serviceDate}</div>
      </td>
      <td className={classNames(cell, 'text-right')}>
        <Money cents={row.billed === 0 ? null : row.billed} />
      </td>
      <td className={classNames(cell, 'text-right')}>
        <Money cents={row.paid} />
      </td>
      <td className={classNames(cell, 'text-right')}>
        <Recoverable row={row} />
      </td>
      <td className={cell}>
        <DaysLeftBadge days={row.daysLeft} />
        <div className="text-xs text-muted">{row.deadline}</div>
      </td>
      <td className={cell}>
        <div className="flex max-h-11 flex-wrap gap-1 overflow-hidden" title={row.codes.slice(0, MAX_CODES).join(' ')}>
          {row.codes.slice(0, MAX_CODES).map((code, i) => (
            <Badge key={`${code}-${i}`}>{code}</Badge>
          ))}
        </div>
      </td>
      <td className={cell} onClick={stop}>
        <select
          aria-label="Work status"
          className="h-8 w-full rounded-md border border-line bg-card px-1 text-xs"
          value={chosen ?? row.status}
          onChange={(event) => {
            const status = event.target.value as WorkStatus;
            setChosen(status);
            setStatus(row, status);
          }}
        >
          {workStatusLabels.map((s) => (
            <option key={s.value} value={s.value}>
              {s.label}
            </option>
          ))}
        </select>
      </td>
    </tr>
  );
});

function LoadingRow({ rowIndex }: { rowIndex: number }) {
  return (
    <tr aria-rowindex={rowIndex} aria-busy="true" className="h-16">
      <td colSpan={columns.length} className={classNames(cell, 'text-muted')}>
        …
      </td>
    </tr>
  );
}

export function QueueTable(props: QueueTableProps) {
  const { windows, expandedId } = props;
  const total = windows.total;
  // The expanded item's place, when its row is among those read: rows after it move down by one.
  const expandedAt = expandedId === null ? null : windows.indexWhere((row) => row.id === expandedId);
  const rowIndex = (index: number) => index + 2 + (expandedAt !== null && index > expandedAt ? 1 : 0);
  const onRange = useCallback((first: number, last: number) => windows.want(first, last), [windows.want]);

  return (
    <VirtualTable
      label="Recovery queue"
      columns={columns}
      count={total ?? 0}
      extraRows={expandedAt !== null ? 1 : 0}
      estimate={ROW_HEIGHT}
      resetKey={props.filterKey}
      onRange={onRange}
      empty={total === null ? undefined : 'No items match these filters.'}
      className="h-[calc(100vh-17rem)]"
      renderRow={(index) => {
        const row = windows.row(index);
        if (!row) return <LoadingRow rowIndex={rowIndex(index)} />;
        const expanded = row.id === expandedId;
        return (
          <>
            <ItemRow row={row} tables={props.tables} expanded={expanded} rowIndex={rowIndex(index)} toggle={props.toggle} setStatus={props.setStatus} />
            {expanded && (
              <tr aria-rowindex={rowIndex(index) + 1}>
                <td colSpan={columns.length} className="border-b border-line bg-subtle/50">
                  <QueueItemDetail key={row.id} row={row} tables={props.tables} actions={props.actions} />
                </td>
              </tr>
            )}
          </>
        );
      }}
    />
  );
}
