// The workspace's contract rates, each with its "✕": a schedule of a multi-payer
// contract holds tens of thousands of rows, so only the rows around the visible
// range are drawn, in a box as tall as its rows up to a fixed height.
import { memo } from 'react';
import type { FeeScheduleRow } from '../../engine/facade';
import { Button, classNames } from '../../app/ui';
import { Money } from '../shared/cells';
import { VirtualTable, type Column } from '../shared/VirtualTable';

// The least widths (rem) fit half of the window's width at which the cards stand side by side.
const columns: Column[] = [
  { header: 'Payer', width: 9 },
  { header: 'CPT', width: 6.5 },
  { header: 'Allowed', width: 6, align: 'right' },
  { header: 'Remove', width: 3, align: 'right', hidden: true },
];

// Every row is this tall (pixels), so a row measured at its estimate costs the list no new layout.
const ROW_HEIGHT = 36;
// The header's height, and the most the box grows to before it scrolls.
const HEAD_HEIGHT = 34;
const MAX_HEIGHT = 288;

const cell = 'border-b border-line px-1 py-0.5 align-middle 2xl:px-2';
const noRange = () => {};

const RateRow = memo(function RateRow({ row, rowIndex, remove }: { row: FeeScheduleRow; rowIndex: number; remove(row: FeeScheduleRow): void }) {
  return (
    <tr aria-rowindex={rowIndex} className="h-9">
      <td className={cell}>
        <div className="truncate" title={row.payerPattern}>
          {row.payerPattern}
        </div>
      </td>
      <td className={classNames(cell, 'font-mono')}>
        <div className="truncate">{row.modifier ? `${row.procedure}-${row.modifier}` : row.procedure}</div>
      </td>
      <td className={classNames(cell, 'text-right')}>
        <Money cents={row.allowedCents} />
      </td>
      <td className={classNames(cell, 'text-right')}>
        <Button size="sm" variant="ghost" className="h-7 px-2" aria-label="Remove rate" onClick={() => remove(row)}>
          ✕
        </Button>
      </td>
    </tr>
  );
});

export function RatesTable({ rows, remove }: { rows: readonly FeeScheduleRow[]; remove(row: FeeScheduleRow): void }) {
  const height = Math.min(MAX_HEIGHT, HEAD_HEIGHT + rows.length * ROW_HEIGHT + 2);
  return (
    <VirtualTable
      label="Contract rates"
      columns={columns}
      count={rows.length}
      estimate={ROW_HEIGHT}
      resetKey=""
      onRange={noRange}
      style={{ height, minHeight: 0 }}
      renderRow={(index) => <RateRow row={rows[index]!} rowIndex={index + 2} remove={remove} />}
    />
  );
}
