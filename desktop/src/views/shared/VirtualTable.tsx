// A long table of which only the rows on screen exist: a scrolling box with a
// fixed header, the rows around the visible range (each as its own row group,
// so a row can carry an expansion under it and be measured with it), and
// spacers for the rest. The table keeps its column widths fixed, so rows that
// come and go while scrolling never move the columns: each column's width is its
// least, the table as wide as the box (at least their sum), and what the box
// has beyond the sum shared among the columns in proportion. Below a wide window
// the text is small and the cells closer, so the sum stays within the box from
// the window's smallest width.
import { useEffect, useRef, type CSSProperties, type ReactNode } from 'react';
import { useVirtualizer } from '@tanstack/react-virtual';
import { classNames } from '../../app/ui';

export interface Column {
  header: string;
  /** The least width, in rem. */
  width: number;
  align?: 'left' | 'right';
  /** The header is read by screen readers only. */
  hidden?: boolean;
}

export interface VirtualTableProps {
  /** The table's accessible name. */
  label: string;
  columns: Column[];
  /** Rows in the table. */
  count: number;
  /** Rows in the table besides `count` (expansions), for the row count screen readers announce. */
  extraRows?: number;
  /** A row's height before it is measured. */
  estimate: number;
  /** A change scrolls back to the top (new filters). */
  resetKey: string;
  /** Told the range of rows on screen (with the overscan). */
  onRange(first: number, last: number): void;
  /** The rows of one entry. */
  renderRow(index: number): ReactNode;
  /** Shown in place of the rows when there are none. */
  empty?: ReactNode;
  className?: string;
  /** The box's own size, where a class cannot give it (a height that follows the rows). */
  style?: CSSProperties;
}

export function VirtualTable(props: VirtualTableProps) {
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    count: props.count,
    getScrollElement: () => scroller.current,
    estimateSize: () => props.estimate,
    overscan: 5,
  });
  const items = virtualizer.getVirtualItems();
  const first = items[0]?.index ?? 0;
  const last = items[items.length - 1]?.index ?? 0;
  const { onRange } = props;
  useEffect(() => onRange(first, last), [first, last, onRange]);

  const reset = useRef(props.resetKey);
  useEffect(() => {
    if (reset.current === props.resetKey) return;
    reset.current = props.resetKey;
    virtualizer.scrollToOffset(0);
  }, [props.resetKey, virtualizer]);

  const least = props.columns.reduce((sum, c) => sum + c.width, 0);
  const top = items[0]?.start ?? 0;
  const bottom = virtualizer.getTotalSize() - (items[items.length - 1]?.end ?? 0);
  const spacer = (height: number) =>
    height > 0 && (
      <tbody aria-hidden="true">
        <tr>
          <td colSpan={props.columns.length} style={{ height, padding: 0 }} />
        </tr>
      </tbody>
    );

  return (
    // Strict containment keeps the rows' layout inside the box: scrolling lays out the table, never the page.
    <div
      ref={scroller}
      className={classNames('min-h-96 overflow-auto rounded-xl border border-line bg-card [contain:strict]', props.className)}
      style={props.style}
    >
      <table
        aria-label={props.label}
        aria-rowcount={props.count + (props.extraRows ?? 0) + 1}
        className="w-full table-fixed border-separate border-spacing-0 text-xs 2xl:text-sm"
        style={{ minWidth: `${least}rem` }}
      >
        <colgroup>
          {props.columns.map((c) => (
            <col key={c.header} style={{ width: `${(100 * c.width) / least}%` }} />
          ))}
        </colgroup>
        <thead className="sticky top-0 z-10 bg-card text-xs text-muted">
          <tr aria-rowindex={1}>
            {props.columns.map((c) => (
              <th
                key={c.header}
                scope="col"
                className={classNames('border-b border-line px-1 py-2 font-medium 2xl:px-2', c.align === 'right' ? 'text-right' : 'text-left')}
              >
                {c.hidden ? <span className="sr-only">{c.header}</span> : c.header}
              </th>
            ))}
          </tr>
        </thead>
        {props.count === 0 && props.empty ? (
          <tbody>
            <tr>
              <td colSpan={props.columns.length} className="px-3 py-8 text-center text-muted">
                {props.empty}
              </td>
            </tr>
          </tbody>
        ) : (
          <>
            {spacer(top)}
            {items.map((item) => (
              <tbody key={item.key} data-index={item.index} ref={virtualizer.measureElement}>
                {props.renderRow(item.index)}
              </tbody>
            ))}
            {spacer(bottom)}
          </>
        )}
      </table>
    </div>
  );
}
