// The recovery queue's rows: one per item passing the filters, fetched from the
// engine a block at a time as the list scrolls; a click expands an item.
import { memo, useCallback, useEffect, useState, type MouseEvent } from 'react';
import { ChevronDown } from 'lucide-react';
import type { QueueRow } from '../../engine/facade';
import type { WorkStatus } from '../../app/workspaces';
import { workStatusLabels } from '../../app/workspaces';
import { Badge, classNames } from '../../app/ui';
import { DaysLeftBadge, ItemTypeBadge, Money } from '../shared/cells';
import type { RowWindows } from '../shared/row_windows';
import { labelOf, type ViewTables } from '../shared/view_tables';
import { VirtualTable, type Column } from '../shared/VirtualTable';
import { useWideWindow } from '../shared/wide_window';
import { QueueItemDetail, type ItemActions } from './QueueItemDetail';

// The least widths (rem) fit the box of the window's smallest width, 960 pixels, with
// the small text; a wider box gives each column its share of the rest.
const columns: Column[] = [
  { header: '#', width: 2 },
  { header: 'Type', width: 6.75 },
  { header: 'Payer', width: 6.25 },
  { header: 'PCN / Patient', width: 6.5 },
  { header: 'Procedure · DOS', width: 5 },
  { header: 'Billed', width: 5, align: 'right' },
  { header: 'Paid', width: 5, align: 'right' },
  { header: 'Recoverable', width: 5, align: 'right' },
  { header: 'Deadline', width: 5 },
  { header: 'Codes', width: 4.25 },
  { header: 'Status', width: 5.75 },
];

const MAX_CODES = 4;
// Every row is this tall (a cell holds at most four lines of the small text in a narrower window, two
// lines in a wide one): a row measured at its estimate costs the list no new layout, which matters
// with 140,000 rows.
const rowHeight = (wide: boolean) => (wide ? 64 : 80);

export interface QueueTableProps {
  windows: RowWindows<QueueRow, unknown>;
  tables: ViewTables;
  filterKey: string;
  expandedId: string | null;
  toggle(id: string): void;
  setStatus(row: QueueRow, status: WorkStatus): void;
  actions: ItemActions;
}

const rowCell = 'border-b border-line py-1.5 align-top 2xl:px-2 2xl:py-2';
const cell = `${rowCell} px-1`;

function Recoverable({ row }: { row: QueueRow }) {
  if (row.expired)
    return (
      <>
        <Money cents={0} className="text-muted" />
        <div className="text-xs text-muted">Needs 277CA proof</div>
      </>
    );
  return (
    <>
      <Money cents={row.recoverable} />
      {row.appealability < 1 && <div className="text-xs text-muted">×{row.appealability} confidence</div>}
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
      className={classNames('h-20 cursor-pointer hover:bg-subtle 2xl:h-16', row.expired && 'opacity-60', expanded && 'bg-subtle')}
      onClick={() => toggle(row.id)}
    >
      <td className={classNames(rowCell, 'px-0.5')}>
        <button
          type="button"
          aria-expanded={expanded}
          aria-label={`Item ${row.position}`}
          className="rounded px-0.5 tabular-nums text-muted hover:text-fg focus-visible:outline-2 focus-visible:outline-brand 2xl:px-1"
          onClick={(event) => {
            stop(event);
            toggle(row.id);
          }}
        >
          {row.position}
        </button>
      </td>
      <td className={classNames(cell, '[&>span]:px-1 [&>span]:whitespace-normal 2xl:[&>span]:px-2')}>
        <ItemTypeBadge type={row.type} label={labelOf(tables.itemTypeLabels, row.type)} />
      </td>
      <td className={cell}>
        <div className="line-clamp-3 break-words 2xl:line-clamp-2" title={row.payer}>
          {row.payer}
        </div>
      </td>
      <td className={cell}>
        <div className="truncate font-mono" title={row.pcn}>
          {row.pcn || '—'}
        </div>
        <div className="line-clamp-2 text-xs break-words text-muted 2xl:line-clamp-1" title={row.patient}>
          {row.patient}
        </div>
      </td>
      <td className={cell}>
        <div className="truncate" title={row.procedure}>
          {row.procedure}
        </div>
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
      <td className={classNames(cell, '[&>span]:whitespace-normal')}>
        <DaysLeftBadge days={row.daysLeft} />
        <div className="text-xs text-muted">{row.deadline}</div>
      </td>
      <td className={cell}>
        {/* One code a line in a narrower window, as many as fit in two lines in a wide one. */}
        <div
          className="flex flex-col items-start gap-px overflow-hidden 2xl:max-h-12 2xl:flex-row 2xl:flex-wrap 2xl:gap-1 [&>span]:max-w-full [&>span]:overflow-hidden [&>span]:py-0 [&>span]:px-1 2xl:[&>span]:py-0.5 2xl:[&>span]:px-2"
          title={row.codes.slice(0, MAX_CODES).join(' ')}
        >
          {row.codes.slice(0, MAX_CODES).map((code, i) => (
            <Badge key={`${code}-${i}`}>{code}</Badge>
          ))}
        </div>
      </td>
      <td className={cell} onClick={stop}>
        {/* A small arrow of its own leaves the status's text the room the system's wide one takes. */}
        <div className="relative">
          <select
            aria-label="Work status"
            className="h-8 w-full appearance-none rounded-md border border-line bg-card pr-4 pl-1 text-xs 2xl:pr-5 2xl:pl-2"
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
          <ChevronDown aria-hidden className="pointer-events-none absolute top-1/2 right-1 size-3 -translate-y-1/2 text-muted" />
        </div>
      </td>
    </tr>
  );
});

function LoadingRow({ rowIndex }: { rowIndex: number }) {
  return (
    <tr aria-rowindex={rowIndex} aria-busy="true" className="h-20 2xl:h-16">
      <td colSpan={columns.length} className={classNames(cell, 'text-muted')}>
        …
      </td>
    </tr>
  );
}

export function QueueTable(props: QueueTableProps) {
  const { windows, expandedId } = props;
  const wide = useWideWindow();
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
      estimate={rowHeight(wide)}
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
