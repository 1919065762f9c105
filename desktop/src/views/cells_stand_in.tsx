// Stand-in for the shared money cell until the shared cells land.
import { classNames } from '../app/ui';

export function formatMoneyCell(cents: number | null | undefined): string {
  if (cents === null || cents === undefined) return '—';
  const text = (Math.abs(cents) / 100).toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  return cents < 0 ? `-$${text}` : `$${text}`;
}

export function Money({ cents, className }: { cents: number | null | undefined; className?: string }) {
  return (
    <span className={classNames('font-mono tabular-nums', cents !== null && cents !== undefined && cents < 0 && 'text-bad', className)}>
      {formatMoneyCell(cents)}
    </span>
  );
}
