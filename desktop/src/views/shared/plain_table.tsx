// A small table of a few dozen rows, drawn whole: headers in small muted text,
// rows apart by a line, figures aligned to the right.
import type { HTMLAttributes, ReactNode, TdHTMLAttributes } from 'react';
import { classNames } from '../../app/ui';

export interface Column {
  header: ReactNode;
  /** A figure: aligned to the right. */
  numeric?: boolean;
}

export function PlainTable({
  columns,
  children,
  className,
  stickyHead,
  ...rest
}: { columns: readonly Column[]; children: ReactNode; stickyHead?: boolean } & HTMLAttributes<HTMLTableElement>) {
  return (
    <table className={classNames('w-full text-sm', className)} {...rest}>
      <thead className={classNames('text-left text-xs text-muted', stickyHead && 'sticky top-0 bg-card')}>
        <tr>
          {columns.map((c, i) => (
            <th key={i} className={classNames('py-1 pr-3 font-medium last:pr-0', c.numeric && 'text-right')}>
              {c.header}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>{children}</tbody>
    </table>
  );
}

export function Row({ className, ...rest }: HTMLAttributes<HTMLTableRowElement>) {
  return <tr className={classNames('border-t border-line', className)} {...rest} />;
}

export function Cell({ numeric, mono, className, ...rest }: { numeric?: boolean; mono?: boolean } & TdHTMLAttributes<HTMLTableCellElement>) {
  return <td className={classNames('py-1 pr-3 last:pr-0', numeric && 'text-right', mono && 'font-mono break-all', className)} {...rest} />;
}
